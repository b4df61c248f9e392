// What the windows take from outside when the program starts.
#pragma once

#include <QSize>

#include <string>

namespace sumbra::ui {

// What start-up takes from outside: the screen the window is sized to (in device-independent
// pixels), the host folder that holds "Sumbra.ini" and "Sumbra.tmp" (the program's folder,
// or the user's settings folder when that cannot be written; it must be reachable through a
// drive), and the host folder the pickers start in while the settings name no folder yet:
// empty for the program's folder, the user's home for a program whose files live in the
// settings folder, which is no folder to copy from or to.
struct StartupEnv {
  QSize screen;
  std::string data_folder;
  std::string first_folder;
};

}  // namespace sumbra::ui
