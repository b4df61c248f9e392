/*
 * Builds the window fonts by Japanese face name, registering the IPA substitutes before each QFont
 * is made. The proportional and fixed-pitch faces each list their closest IPA match first and the
 * other as fallback.
 */
#include "ui/fonts.h"

#include <QStringList>

namespace sumbra::ui {

void InstallFontSubstitutes() {
  // The static's initialiser runs once, so later calls register nothing again.
  static const bool installed = [] {
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ Ｐゴシック"),
        QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ ゴシック"),
        QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
    return true;
  }();
  (void)installed;
}

QFont GothicFont(int point_size) {
  InstallFontSubstitutes();
  return QFont(QStringLiteral("ＭＳ Ｐゴシック"), point_size);
}

QFont GothicPixelFont(int pixel_size) {
  InstallFontSubstitutes();
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
  font.setPixelSize(pixel_size);
  return font;
}

QFont FixedGothicPixelFont(int pixel_size) {
  InstallFontSubstitutes();
  QFont font(QStringLiteral("ＭＳ ゴシック"));
  font.setPixelSize(pixel_size);
  font.setFixedPitch(true);
  // The hint guides Qt's choice when no named face is found.
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace sumbra::ui
