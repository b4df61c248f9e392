// The program's main block: the application's own settings (faces, Qt's Japanese texts, the
// icon every window carries, the manual), where its files live, the drive map, the five
// windows, the message loop until the main window closes.
#pragma once

#include <functional>

class QApplication;

namespace sumbra::ui {

struct AppWindows;

// What the application object is given before any window is made; the tools and the tests
// that need the program's look call it too.
void PrepareApplication(QApplication& app);

// on_shown runs once the main window is shown (the screenshot tool drives a run from it).
int RunDesktop(QApplication& app, const std::function<void(AppWindows&)>& on_shown = {});

}  // namespace sumbra::ui
