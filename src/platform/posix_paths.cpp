// Host names as every host joins them, converts them to and from the CP932 names of DOS
// paths, and shows them in a text.
#include "platform/posix_paths.h"

#include <algorithm>
#include <cstdio>

#include "platform/sjis.h"

namespace sumbra::platform {

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == kHostSeparator) return folder + name;
  return folder + kHostSeparator + name;
}

std::optional<std::string> HostNameToCp932(const std::string& host_name) {
  return sjis::FromUtf8(host_name);
}

std::optional<std::string> Cp932ToHostName(const std::string& cp932_name) {
  return sjis::ToUtf8(cp932_name);
}

std::string HostPathForText(std::string_view host) {
  std::string out;
  std::size_t i = 0;
  while (i < host.size()) {
    auto byte = static_cast<unsigned char>(host[i]);
    std::size_t length = byte < 0x80    ? 1
                         : byte >= 0xF0 ? 4
                         : byte >= 0xE0 ? 3
                         : byte >= 0xC0 ? 2
                                        : 1;
    // A backslash in a name is shown as a code, never taken for the DOS separator; where it
    // is the host's own separator it stays one.
    if (byte >= 0x20 && byte < 0x7F && (byte != '\\' || kHostSeparator == '\\')) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    std::optional<std::string> cp932;
    if (length > 1 && i + length <= host.size()) cp932 = sjis::FromUtf8(host.substr(i, length));
    if (cp932) {
      out += *cp932;
      i += length;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
      ++i;
    }
  }
  return out;
}

bool IsDotName(std::string_view name) { return !name.empty() && name.front() == '.'; }

}  // namespace sumbra::platform
