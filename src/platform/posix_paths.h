// Host paths and names as the POSIX backend handles them: joined and split by '/', converted
// to and from the CP932 names of DOS paths, and shown in CP932 texts without losing a byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sumbra::platform {

std::string Join(const std::string& folder, const std::string& name);
// The names of a host path, with "." and ".." taken away as the host takes them.
std::vector<std::string> SplitHost(std::string_view path);
std::string JoinHost(const std::vector<std::string>& parts);
// The process's own folder; "/" when it cannot be told.
std::string CurrentHostFolder();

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
