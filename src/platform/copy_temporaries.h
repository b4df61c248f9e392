// The hidden temporary files a copy writes beside its destination where the file system cannot
// make a nameless one. The copy writing one holds a lock on it for as long as the file has its
// name, so a temporary that nobody holds was left by a copy that was killed, and may go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sumbra::platform {

// ".sumbra-copy-" + 16 hex digits + ".tmp": hidden, and never a name a user gives a file.
std::string CopyTemporaryName(std::uint64_t number);
bool IsCopyTemporaryName(std::string_view name);

// Removes every copy temporary of the open folder that no live copy holds. One that cannot be
// opened, locked or is no plain file any more stays: it is not known to be a leftover.
void RemoveStrayCopyTemporaries(int folder_fd);

}  // namespace sumbra::platform
