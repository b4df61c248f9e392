// The drive letters a command names, so that a command needing a drive whose line in the
// settings file was refused is itself refused before it runs, instead of reaching whatever
// the letter would otherwise stand for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace sumbra::cli {

struct DriveUse {
  std::string what;  // how the message names the place: "--drive", "SCRIPT", "LINE 3"
  char letter = 0;   // upper case
};

// The letters of --drive mappings, of a SCRIPT or FOLDER given as a DOS path.
std::vector<DriveUse> DrivesOfArguments(const CliOptions& options);
// The letters the parameters of script lines (CP932) name, up to an END line, which ends
// a run.
std::vector<DriveUse> DrivesOfLines(const std::vector<std::string>& lines);

// The message refusing the first use of a letter in refused (letter to its line in the
// settings file ini_file), or empty when no use needs one.
std::string RefusedDriveUse(const std::vector<DriveUse>& uses, const std::map<char, int>& refused,
                            const std::string& ini_file);

}  // namespace sumbra::cli
