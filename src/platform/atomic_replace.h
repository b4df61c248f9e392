// Replacing one of the program's own files (the settings file, a script) with new content in
// one step: a reader finds the old file or the new one, never half of either, and a write that
// fails anywhere leaves the old file whole.
#pragma once

#include <string>
#include <string_view>

namespace sumbra::platform {

// Whether a target without write permission is replaced anyway or left as it is. Refusing
// holds for root too, as the read-only attribute refuses the write on Windows.
enum class ReadOnlyTarget { kReplace, kRefuse };

// Writes data into a new file beside target, flushes it, renames it over target and flushes
// the folder. A link at target is written where it points, so the link stays; the new file
// keeps an old file's permissions, and a new one gets the usual ones (0666 less the umask).
// False with errno set when nothing was replaced: EACCES for a refused read-only target,
// EISDIR for a folder in its place, else the failing step's own error.
bool ReplaceFileContent(const std::string& target, std::string_view data, ReadOnlyTarget read_only);

}  // namespace sumbra::platform
