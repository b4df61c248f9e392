// The program's main block: where its files live, the drive map, the five windows, the
// message loop until the main window closes.
#pragma once

#include <functional>

class QApplication;

namespace sumbra::ui {

struct AppWindows;

// on_shown runs once the main window is shown (the screenshot tool drives a run from it).
int RunDesktop(QApplication& app, const std::function<void(AppWindows&)>& on_shown = {});

}  // namespace sumbra::ui
