/*
 * Pairs each drive letter found in the arguments or script lines with a label for its place, then
 * turns the first refused one into an error text. RunCli checks the arguments before setting up
 * the drives and the lines before running them; an empty text lets it go on.
 */
#include "cli/drive_use.h"

#include <cctype>

#include "cli/arguments.h"
#include "cli/display_text.h"
#include "script/script_line.h"

namespace sumbra::cli {

namespace {

// The cast keeps bytes above 0x7F from reaching toupper as negative values, which is undefined.
char UpperLetter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

void AddIfDosPath(std::vector<DriveUse>& uses, const std::string& path, const std::string& what) {
  if (IsDosPath(path)) uses.push_back({what, UpperLetter(path[0])});
}

}  // namespace

std::vector<DriveUse> DrivesOfArguments(const CliOptions& options) {
  std::vector<DriveUse> uses;
  for (const std::string& mapping : options.drives) {
    // "d=/mnt" yields D; a mapping of another shape names no letter and is passed over here.
    if (mapping.size() >= 2 && mapping[1] == '=' &&
        std::isalpha(static_cast<unsigned char>(mapping[0]))) {
      uses.push_back({"--drive", UpperLetter(mapping[0])});
    }
  }
  if (options.command == Command::Run) AddIfDosPath(uses, options.script_file, "SCRIPT");
  if (options.command == Command::List) AddIfDosPath(uses, options.folder, "FOLDER");
  return uses;
}

std::vector<DriveUse> DrivesOfLines(const std::vector<std::string>& lines) {
  std::vector<DriveUse> uses;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ScriptLineTokens tokens = ScriptLineTokensOf(lines[i]);
    if (tokens.CommandWord == "END") break;
    if (tokens.Code == CommandCode::NoCommand) continue;
    // Skipped lines count too, so the number is the place in lines, from 1.
    const std::string what = "LINE " + std::to_string(i + 1);
    AddIfDosPath(uses, tokens.Param1, what);
    AddIfDosPath(uses, tokens.Param2, what);
  }
  return uses;
}

std::string RefusedDriveUse(const std::vector<DriveUse>& uses, const std::map<char, int>& refused,
                            const std::string& ini_file) {
  // The order of uses decides: with D and E refused, uses C, E, D report E.
  for (const DriveUse& use : uses) {
    auto line = refused.find(use.letter);
    if (line == refused.end()) continue;
    const std::string drive = std::string(1, use.letter) + ":";
    return use.what + " uses drive " + drive +
           ", which is not mapped: its line in the settings "
           "file " +
           QuotedArgument(ini_file) + " (line " + std::to_string(line->second) +
           ") holds a control byte and was refused; correct that line first";
  }
  return {};
}

}  // namespace sumbra::cli
