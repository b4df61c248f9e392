// Questions about a host folder the program asks before any drive is mapped, such as where
// its own files may go.
#pragma once

#include <string>

namespace sumbra::platform {

// True for a folder whose entries this process may add and remove. A folder without any
// write bit counts as read-only for root too, as the file system layer treats read-only files.
bool HostFolderWritable(const std::string& host_path);

}  // namespace sumbra::platform
