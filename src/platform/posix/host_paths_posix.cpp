// Host paths as a POSIX host has them: split by '/', made full from the process's folder,
// resolved by the host, names compared byte for byte, errors in glibc's untranslated words.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix_paths.h"

namespace sumbra::platform {

const char kHostSeparator = '/';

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

std::string AbsoluteHostPath(const std::string& path) {
  return JoinHost(
      SplitHost(path.empty() || path.front() != '/' ? CurrentHostFolder() + "/" + path : path));
}

std::optional<std::string> RealHostPath(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) return std::nullopt;
  return std::string(real);
}

bool SameHostName(const std::string& a, const std::string& b) { return a == b; }

std::string ErrorWords(int error) {
  const char* words = ::strerrordesc_np(error);  // never translated: the text stays CP932-safe
  return words ? words : "error " + std::to_string(error);
}

}  // namespace sumbra::platform
