// A script file as the script window loads it: Shift-JIS bytes, split into lines by
// SplitScriptLines.
#pragma once

#include <string>
#include <vector>

namespace sumbra::cli {

// Reads the host file, which must be a regular file of at most kMaxScriptFileBytes; false
// with error (UTF-8) naming the file and the cause.
bool ReadScriptFile(const std::string& host_path, std::vector<std::string>& lines,
                    std::string& error);

}  // namespace sumbra::cli
