#include "ui/fonts.h"

namespace sumbra::ui {

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                             QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
}

QFont GothicFont(int point_size) {
  QFont font(QStringLiteral("ＭＳ Ｐゴシック"), point_size);
  return font;
}

}  // namespace sumbra::ui
