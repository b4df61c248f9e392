// Host paths as Windows has them: joined by '\' and split by either separator, made full by the
// system from the process's folder, resolved through the system's own final path, and names
// compared without regard to case.
#include <cstring>

#include "platform/posix_paths.h"
#include "platform/win32/host_names.h"
#include "platform/win32/windows_api.h"

namespace sumbra::platform {

const char kHostSeparator = '\\';

// A drive's letter ("D:") stays the first part; a network path's server and share are its first
// two, as JoinHost takes them back.
std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      std::string_view part = path.substr(start, i - start);
      if (part == "..") {
        // Never above a drive's letter: the system takes D:\.. as D:\.
        if (parts.size() > 1 || (parts.size() == 1 && parts.front().back() != ':')) {
          parts.pop_back();
        }
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      start = i + 1;
    }
  }
  return parts;
}

std::string JoinHost(const std::vector<std::string>& parts) {
  if (parts.empty()) return "\\";
  // D: and what follows it, or the server and share of a network path and what follows them.
  std::string path = parts.front().back() == ':' ? parts.front() + "\\" : "\\\\" + parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) path = Join(path, parts[i]);
  return path;
}

std::string CurrentHostFolder() {
  wchar_t here[32768];
  const DWORD length = ::GetCurrentDirectoryW(32768, here);
  if (length == 0 || length >= 32768) return "C:\\";
  return win32::WideToName(win32::WithoutTrailingSeparator(std::wstring(here, length)));
}

std::string AbsoluteHostPath(const std::string& path) {
  return win32::WideToName(win32::FullHostPath(win32::NameToWide(path)));
}

std::optional<std::string> RealHostPath(const std::string& path) {
  win32::Handle entry(
      ::CreateFileW(win32::LongPath(win32::FullHostPath(win32::NameToWide(path))).c_str(),
                    FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry.valid()) return std::nullopt;
  auto final_path = win32::FinalPath(entry.get());
  if (!final_path) return std::nullopt;
  return win32::WideToName(*final_path);
}

bool SameHostName(const std::string& a, const std::string& b) {
  return win32::SameText(win32::NameToWide(a), win32::NameToWide(b));
}

// The C run-time's own words for the code, in English whatever the display language.
std::string ErrorWords(int error) {
  const char* words = std::strerror(error);
  if (words == nullptr || std::strncmp(words, "Unknown error", 13) == 0) {
    return "error " + std::to_string(error);
  }
  return words;
}

}  // namespace sumbra::platform
