// An empty caption shown as an empty title bar. Qt never hands the window system an empty
// title: it puts the program's name in its place, so a captionless script window would read
// "sumbra". Where the window system is X11 the title is written empty after Qt wrote it.
#pragma once

class QWidget;

namespace sumbra::ui {

// Writes window's title on screen as empty when its caption is empty and it has a native
// X11 window. True when the title was written; false elsewhere (another window system, a
// caption that is not empty, a window not created yet), where nothing is changed.
bool ShowEmptyTitle(QWidget* window);

}  // namespace sumbra::ui
