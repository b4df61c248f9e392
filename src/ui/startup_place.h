// Where the desktop program starts: the folder of its files and the drive map it reads from
// the settings file there. A folder that no drive reaches does not stop the program: after
// a notice it starts in the user's settings folder on the default drives, so a new user can
// put the settings file's Drives section right from inside the program.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/posix_fs.h"
#include "ui/app_paths.h"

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

}  // namespace sumbra::ui
