// A script's text as it comes from a file: Shift-JIS bytes, one line per CR LF, LF or CR,
// the way the script window has always taken a file's lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sumbra {

// The largest script file either front end takes. Real scripts are a few kilobytes; the
// limit keeps a mistaken name (a disk image, a log) from filling the memory.
inline constexpr std::uint64_t kMaxScriptFileBytes = 64ull * 1024 * 1024;

// The lines without their line ends. A last line without a line end still counts; a line
// end at the very end starts no further line.
std::vector<std::string> SplitScriptLines(std::string_view text);

}  // namespace sumbra
