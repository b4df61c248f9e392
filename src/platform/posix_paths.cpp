// Path resolution of the POSIX backend: drive letters to host folders, a DOS path to the host
// entry it names (case-insensitively, never a silent pick among twins), and back.
#include "platform/posix_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/sjis.h"

namespace sumbra::platform {

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string_view part = path.substr(start, i - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      start = i + 1;
    }
  }
  return parts;
}

std::string JoinHost(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

std::string CurrentHostFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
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
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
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

std::string ErrorWords(int error) {
  const char* words = ::strerrordesc_np(error);  // never translated: the text stays CP932-safe
  return words ? words : "error " + std::to_string(error);
}

}  // namespace sumbra::platform
