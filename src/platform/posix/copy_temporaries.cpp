#include "platform/posix/copy_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/regular_file.h"

namespace sumbra::platform {

namespace {

constexpr std::string_view kPrefix = ".sumbra-copy-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kDigits = 16;
constexpr char kMachineSeparator = '-';

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsHexNumber(std::string_view digits) {
  if (digits.size() != kDigits) return false;
  for (char c : digits) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

// The 16 hex digits between the prefix and the suffix (and the machine's part, when the name has
// one).
std::string_view NumberOf(std::string_view name) { return name.substr(kPrefix.size(), kDigits); }

// The machine's part of a temporary's name; empty for a name of an earlier version's form.
std::string_view MachineOf(std::string_view name) {
  const std::size_t plain = kPrefix.size() + kDigits + kSuffix.size();
  if (name.size() == plain) return {};
  return name.substr(kPrefix.size() + kDigits + 1, kDigits);
}

std::string Hex16(std::uint64_t number) {
  char digits[kDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(number));
  return digits;
}

// This machine, as a hash of its machine id and host name: stable from one run to the next,
// different on the other machines that may share a folder, and telling nothing of either.
const std::string& ThisMachine() {
  static const std::string machine = [] {
    std::string identity = ReadRegularFile("/etc/machine-id", 256).data;
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) identity += "\n" + std::string(host);
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (unsigned char c : identity) hash = (hash ^ c) * 0x100000001b3ULL;
    return Hex16(hash);
  }();
  return machine;
}

enum class Mark { kOurs, kNotOurs, kUnstorable };

Mark MarkOf(int fd, const std::string& name) {
  const std::string expected = CopyTemporaryMark(name);
  char value[64];
  ssize_t n = ::fgetxattr(fd, kCopyTemporaryMarkAttribute, value, sizeof value);
  if (n < 0 && errno == ENOTSUP) {
    // Nothing but the name can carry a mark here.
    const std::string_view machine = MachineOf(name);
    if (machine.empty()) return Mark::kUnstorable;
    return machine == ThisMachine() ? Mark::kOurs : Mark::kNotOurs;
  }
  if (n < 0) return Mark::kNotOurs;
  return std::string_view(value, static_cast<std::size_t>(n)) == expected ? Mark::kOurs
                                                                          : Mark::kNotOurs;
}

}  // namespace

std::string CopyTemporaryName(std::uint64_t number) {
  return std::string(kPrefix) + Hex16(number) + kMachineSeparator + ThisMachine() +
         std::string(kSuffix);
}

bool IsCopyTemporaryName(std::string_view name) {
  const std::size_t plain = kPrefix.size() + kDigits + kSuffix.size();
  if (name.size() != plain && name.size() != plain + 1 + kDigits) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  if (name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  if (!IsHexNumber(NumberOf(name))) return false;
  if (name.size() == plain) return true;
  return name[kPrefix.size() + kDigits] == kMachineSeparator && IsHexNumber(MachineOf(name));
}

std::string CopyTemporaryMark(std::string_view name) {
  return std::string(NumberOf(name)) + "@" + ThisMachine();
}

bool MarkCopyTemporary(int fd, std::string_view name) {
  const std::string mark = CopyTemporaryMark(name);
  return ::fsetxattr(fd, kCopyTemporaryMarkAttribute, mark.data(), mark.size(), 0) == 0;
}

void UnmarkCopyTemporary(int fd) {
  int error = errno;
  ::fremovexattr(fd, kCopyTemporaryMarkAttribute);
  errno = error;  // the copy is whole either way
}

std::vector<std::string> RemoveStrayCopyTemporaries(int folder_fd) {
  std::vector<std::string> unprovable;
  // A descriptor of its own for the listing: closing the stream closes it, not the caller's.
  int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return unprovable;
  DIR* dir = ::fdopendir(list_fd);
  if (!dir) {
    ::close(list_fd);
    return unprovable;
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
    // meanwhile waits for our lock and then sees its file gone, and starts over. The mark is
    // read under the lock, so it is the one the killed copy left, or none.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      switch (MarkOf(fd, name)) {
        case Mark::kOurs:
          ::unlinkat(folder_fd, name.c_str(), 0);
          break;
        case Mark::kUnstorable:
          unprovable.push_back(name);
          break;
        case Mark::kNotOurs:
          break;
      }
    }
    ::close(fd);
  }
  return unprovable;
}

}  // namespace sumbra::platform
