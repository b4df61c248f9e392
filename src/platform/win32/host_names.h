// Host names and paths as the Win32 volume handles them: UTF-16 for the system, UTF-8 for the
// layer above, joined and split by '\', compared as the file system compares them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/windows_api.h"

namespace sumbra::platform::win32 {

// A name from UTF-16 to UTF-8 and back. A name Windows allows but UTF-8 cannot hold (a lone
// surrogate) passes in the generalised form of UTF-8 that keeps it, so the layer above can
// tell it has no CP932 form and still name it, and the volume reaches it again by that name.
std::string WideToName(std::wstring_view wide);
std::wstring NameToWide(std::string_view name);

// The full host path, without a separator at its end but for a drive's own (D:\).
std::wstring FullHostPath(const std::wstring& path);
std::wstring WithoutTrailingSeparator(std::wstring path);
// A name in a folder; "." is the folder itself.
std::wstring Join(const std::wstring& folder, std::wstring_view name);
// The same for a path as a text shows it (UTF-8).
std::string JoinShown(const std::string& folder, const std::string& name);
std::vector<std::wstring> SplitHost(std::wstring_view path);
// The path of an open file or folder with every link on the way resolved, in the form a
// drive's folder is given (D:\data, \\server\share\data); nothing when the host cannot tell.
std::optional<std::wstring> FinalPath(HANDLE handle);

// Equal as the file system takes names: without regard to case.
bool SameText(std::wstring_view a, std::wstring_view b);
// Equal but for the case of a to z, as the DOS rules take names.
bool EqualButForAsciiCase(std::string_view a, std::string_view b);

}  // namespace sumbra::platform::win32
