// Where the program keeps its settings file and its keyboard-input file: beside the program
// file, as it always has, unless that folder cannot be written or the program is installed,
// in which case the user's own settings folder takes both.
#pragma once

#include <string>

namespace sumbra::ui {

struct DataFolder {
  std::string host_path;  // the folder, without a trailing slash
  bool beside_program = true;
};

// The folder that holds the running program file.
std::string ProgramFolder();
// The folder that holds the manual: the installed data folder (share/sumbra beside the
// program's bin folder) when the manual is there, else the program's own folder (a build).
std::string HelpSourceFolder(const std::string& program_folder);
// program_folder itself when it can be written and the program is no installed one, else
// UserDataFolder.
DataFolder ChooseDataFolder(const std::string& program_folder);
// $XDG_CONFIG_HOME/sumbra (or ~/.config/sumbra), created when missing. It holds the user's
// settings only: the manual is read where it was installed, so nothing of the package stays
// behind in it when the package goes.
DataFolder UserDataFolder();
// The folder UserDataFolder names. Without a HOME the account's own home folder stands in,
// never a folder others may write to, where a planted link could take the files' place.
std::string UserSettingsFolder();

}  // namespace sumbra::ui
