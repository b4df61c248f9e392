// A script file as the script window loads it: Shift-JIS bytes, one line per CR LF or LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sumbra::cli {

// The lines of the text (CP932), without their line ends. A last line without a line end
// still counts; a line end at the very end adds no empty line.
std::vector<std::string> SplitScriptLines(std::string_view text);

// Reads the host file; false with error (UTF-8) naming the file and the cause.
bool ReadScriptFile(const std::string& host_path, std::vector<std::string>& lines,
                    std::string& error);

}  // namespace sumbra::cli
