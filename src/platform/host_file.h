// The program's own files on the host (the settings file, a saved script): where a write lands,
// whether it may, and the replace that never leaves half a file. Each backend has its own.
#pragma once

#include <string>

namespace sumbra::platform {

// A file reached through a link is written where the link points, so the link stays.
std::string WriteTargetOf(const std::string& host_path);
// True when the existing file may be replaced: it can be looked at and is not read-only.
// Read-only is refused even for an administrator or root, as the read-only attribute
// refuses the write on Windows.
bool HostFileWritable(const std::string& host_path);
// Writes data to a temporary file beside target and puts it in target's place in one step,
// so a reader sees the old file or the new one and a failure anywhere leaves the old file
// whole. The new file keeps the old one's permissions. False with errno set when nothing was
// replaced (EISDIR for a folder in target's place).
bool ReplaceHostFile(const std::string& target, const std::string& data);

}  // namespace sumbra::platform
