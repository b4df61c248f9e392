// Where the program keeps its settings file and its keyboard-input file: beside the program
// file, as it always has, unless that folder cannot be written (an installed program), in
// which case the user's own settings folder takes both.
#pragma once

#include <string>

namespace sumbra::ui {

struct DataFolder {
  std::string host_path;  // the folder, without a trailing slash
  bool beside_program = true;
};

// The folder that holds the running program file.
std::string ProgramFolder();
// program_folder itself when it can be written, else $XDG_CONFIG_HOME/sumbra (or
// ~/.config/sumbra), created when missing. The help file travels along to the settings
// folder, because help is looked up where the settings live.
DataFolder ChooseDataFolder(const std::string& program_folder);

}  // namespace sumbra::ui
