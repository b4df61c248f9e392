/*
 * Builds one icon from the PNG files under the :/window_icon resource folder; without any, it
 * stays null.
 */
#include "ui/program_icon.h"

#include <QDirIterator>

namespace sumbra::ui {

QIcon ProgramIcon() {
  QIcon icon;
  QDirIterator sizes(QStringLiteral(":/window_icon"), {QStringLiteral("*.png")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (sizes.hasNext()) icon.addFile(sizes.next());
  return icon;
}

}  // namespace sumbra::ui
