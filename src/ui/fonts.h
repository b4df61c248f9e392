// The window faces. The program's Japanese Gothic face is asked for by its own name, so a
// machine that has it uses it; elsewhere Qt substitutes the IPA faces.
#pragma once

#include <QFont>
#include <QStringList>

namespace sumbra::ui {

// Once, before the first window is created.
void InstallFontSubstitutes();
// "ＭＳ Ｐゴシック" at the given point size.
QFont GothicFont(int point_size);

}  // namespace sumbra::ui
