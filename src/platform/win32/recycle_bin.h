// The Recycle Bin, where a real run keeps what it deletes or replaces, through the shell's own
// file operation with undo allowed, so the user restores a file the way Windows always does.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace sumbra::platform::win32 {

// Moves the file at host (a full host path without the \\?\ prefix) into its volume's Recycle
// Bin. False, with why (English, for the log) set and the file left where it was, when the
// volume has no bin or the shell refuses: a file is never deleted in place of being kept.
bool Recycle(const std::wstring& host, std::string& why);

}  // namespace sumbra::platform::win32
