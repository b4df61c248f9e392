// Folder texts of the run state end with exactly one backslash. Whether a folder already
// ends with one is decided on the characters, not on the last byte alone: 表 is 0x95 0x5C,
// so a folder named 表 would otherwise be taken as ending in a backslash and a file name
// would be glued onto it.
#pragma once

#include <string>
#include <string_view>

#include "platform/sjis.h"

namespace sumbra {

// True when the last character (not merely the last byte) is a backslash.
inline bool EndsWithBackslash(std::string_view path) {
  return !path.empty() && path.back() == '\\' && sjis::SplitPosition(path) == path.size();
}

// The folder with one backslash added when it does not end with one already.
inline std::string WithTrailingBackslash(std::string_view path) {
  std::string out(path);
  if (!EndsWithBackslash(out)) out += '\\';
  return out;
}

}  // namespace sumbra
