// The program's icon as its windows carry it: the drawing of the installed icon, in the
// sizes built into the program.
#pragma once

#include <QIcon>

namespace sumbra::ui {

// Null in a build made without the icon's bitmaps.
QIcon ProgramIcon();

}  // namespace sumbra::ui
