#include "platform/copy_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace sumbra::platform {

namespace {

constexpr std::string_view kPrefix = ".sumbra-copy-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kDigits = 16;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string CopyTemporaryName(std::uint64_t number) {
  char name[40];
  std::snprintf(name, sizeof name, ".sumbra-copy-%016llx.tmp",
                static_cast<unsigned long long>(number));
  return name;
}

bool IsCopyTemporaryName(std::string_view name) {
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  if (name.substr(kPrefix.size() + kDigits) != kSuffix) return false;
  for (char c : name.substr(kPrefix.size(), kDigits)) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

void RemoveStrayCopyTemporaries(int folder_fd) {
  // A descriptor of its own for the listing: closing the stream closes it, not the caller's.
  int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* dir = ::fdopendir(list_fd);
  if (!dir) {
    ::close(list_fd);
    return;
  }
  std::vector<std::string> candidates;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (IsCopyTemporaryName(entry->d_name)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(dir);

  for (const std::string& name : candidates) {
    int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // Held by us from here on, and still the file under that name: a copy that took the name
    // meanwhile waits for our lock and then sees its file gone, and starts over.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      ::unlinkat(folder_fd, name.c_str(), 0);
    }
    ::close(fd);
  }
}

}  // namespace sumbra::platform
