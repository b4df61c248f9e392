// Where the desktop program starts: the folder of its files and the drive map it reads from
// the settings file there. A folder that no drive reaches does not stop the program: after
// a notice it starts in the user's settings folder on the default drives, so a new user can
// put the settings file's Drives section right from inside the program.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/host_fs.h"
#include "ui/app_paths.h"
#include "ui/startup_env.h"

namespace sumbra::ui {

struct StartupPlace {
  DataFolder data;
  platform::DriveMap drives;
  std::set<char> links_out;  // the drives whose links may lead out of them
};

// Shows the notice "... はどのドライブにも割り当てられていません" for a folder no drive
// reaches. Nothing when even the fallback folder has no DOS path (a name with no Shift-JIS
// form in it), after its own notice.
std::optional<StartupPlace> FindStartupPlace(const std::string& program_folder);

// What the windows start from at that place, on a screen of that size: where the settings
// file lies, and, when that is the user's settings folder, the user's home as the pickers'
// folder until the settings name one (a drive's root when no drive reaches the home).
StartupEnv StartupEnvAt(const StartupPlace& place, QSize screen);

}  // namespace sumbra::ui
