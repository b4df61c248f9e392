// Host paths and names as the DOS layer handles them: joined and split by the host's own
// separator, converted to and from the CP932 names of DOS paths, and shown in CP932 texts
// without losing a byte. Joining, the conversions and the text form are the same on every
// host (posix_paths.cpp); the rest is each host's own (posix/host_paths_posix.cpp,
// win32/host_paths_win32.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sumbra::platform {

// The separator of the host's paths: '/' on POSIX, '\\' on Windows.
extern const char kHostSeparator;

std::string Join(const std::string& folder, const std::string& name);
// The names of a host path, with "." and ".." taken away as the host takes them.
std::vector<std::string> SplitHost(std::string_view path);
std::string JoinHost(const std::vector<std::string>& parts);
// The process's own folder; the top of the host's tree when it cannot be told.
std::string CurrentHostFolder();
// A host path made full (taken from the process's own folder when relative) and plain, as a
// drive maps to it and a host path is matched against the drives.
std::string AbsoluteHostPath(const std::string& path);
// The same with every link on the way resolved; nothing when it does not exist.
std::optional<std::string> RealHostPath(const std::string& path);
// Whether two names of host paths name the same entry, by the host's rule for case.
bool SameHostName(const std::string& a, const std::string& b);

// The exact conversion both ways; nothing for a name without a form on the other side.
std::optional<std::string> HostNameToCp932(const std::string& host_name);
std::optional<std::string> Cp932ToHostName(const std::string& cp932_name);

// A host path shown in a CP932 text: every character that has an exact CP932 form as that
// character, every other byte as \xNN, so nothing of the name is lost or mistaken.
std::string HostPathForText(std::string_view host);

bool IsDotName(std::string_view name);

// The errno value in the host's own words, never translated, so the text stays CP932-safe.
std::string ErrorWords(int error);

}  // namespace sumbra::platform
