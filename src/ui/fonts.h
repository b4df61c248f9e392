// The window faces. The program's Japanese Gothic faces are asked for by their own names, so
// a machine that has them uses them; elsewhere Qt substitutes the IPA faces.
#pragma once

#include <QFont>

namespace sumbra::ui {

// Registers the substitutes; the font helpers below call it themselves, so it is safe to
// call more than once and windows built outside the program (tests, tools) get them too.
void InstallFontSubstitutes();
// "ＭＳ Ｐゴシック" at the given point size.
QFont GothicFont(int point_size);
// "ＭＳ Ｐゴシック" at the given pixel height, as the dialogs are designed.
QFont GothicPixelFont(int pixel_size);
// A fixed-pitch request of the same face resolves, as on a Japanese Windows desktop, to the
// fixed-pitch sister face "ＭＳ ゴシック".
QFont FixedGothicPixelFont(int pixel_size);

}  // namespace sumbra::ui
