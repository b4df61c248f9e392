#include "platform/dos_attrib.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_fs.h"

namespace sumbra::platform {

namespace {

std::optional<int> ParseHexText(std::string_view value) {
  // Text values are short; anything that runs on past 64 bytes is not one of ours.
  if (value.size() > 64) return std::nullopt;
  std::size_t i = 2;
  long bits = 0;
  bool any = false;
  for (; i < value.size(); ++i) {
    char c = value[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;  // the NUL of a text written with one, or the binary record behind it
    }
    bits = (bits << 4) | digit;
    any = true;
    if (bits > 0xFFFFFFFFL) return std::nullopt;
  }
  if (!any) return std::nullopt;
  return static_cast<int>(bits & kStoredAttrBits);
}

std::uint16_t ReadU16(std::string_view value, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(value[at]) |
                                    (static_cast<unsigned char>(value[at + 1]) << 8));
}

std::uint32_t ReadU32(std::string_view value, std::size_t at) {
  return static_cast<std::uint32_t>(ReadU16(value, at)) |
         (static_cast<std::uint32_t>(ReadU16(value, at + 2)) << 16);
}

std::optional<int> ParseBinaryRecord(std::string_view value) {
  std::size_t nul = value.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  std::size_t at = (nul + 1 + 1) & ~std::size_t{1};  // past the NUL, aligned to 2
  if (at + 4 > value.size()) return std::nullopt;
  std::uint16_t version = ReadU16(value, at);
  std::uint16_t level = ReadU16(value, at + 2);
  if (version != level || version < 1 || version > 5) return std::nullopt;
  at = (at + 4 + 3) & ~std::size_t{3};  // aligned to 4
  if (version == 1) {
    if (at + 4 > value.size()) return std::nullopt;
    return static_cast<int>(ReadU32(value, at) & kStoredAttrBits);
  }
  if (at + 8 > value.size()) return std::nullopt;
  std::uint32_t valid_flags = ReadU32(value, at);
  std::uint32_t attrib = ReadU32(value, at + 4);
  constexpr std::uint32_t kAttribValid = 1;
  if (version >= 3 && !(valid_flags & kAttribValid)) return std::nullopt;
  return static_cast<int>(attrib & kStoredAttrBits);
}

}  // namespace

std::optional<int> ParseDosAttrib(std::string_view value) {
  if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    return ParseHexText(value);
  }
  return ParseBinaryRecord(value);
}

std::string FormatDosAttrib(int attr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", attr & kStoredAttrBits);
  return text;
}

namespace {

// The value as read by read(buffer, size), which behaves as getxattr does.
template <typename ReadFn>
StoredAttrib ReadStoredWith(ReadFn read) {
  StoredAttrib stored;
  char buffer[256];
  ssize_t length = read(buffer, sizeof buffer);
  std::vector<char> large;
  if (length < 0 && errno == ERANGE) {
    // A record with more behind the attribute than usual: ask its size and read it whole.
    ssize_t size = read(nullptr, 0);
    if (size > 0 && size <= 65536) {
      large.resize(static_cast<std::size_t>(size));
      length = read(large.data(), large.size());
    }
  }
  if (length < 0) {
    stored.state =
        (errno == ENODATA || errno == ENOTSUP) ? XattrRead::kNone : XattrRead::kUnreadable;
    return stored;
  }
  const char* data = large.empty() ? buffer : large.data();
  auto bits = ParseDosAttrib(std::string_view(data, static_cast<std::size_t>(length)));
  if (!bits) {
    // A value of neither form says nothing about the bits: read it as if none were stored.
    stored.state = XattrRead::kUnreadable;
    return stored;
  }
  stored.state = XattrRead::kValue;
  stored.bits = *bits;
  return stored;
}

// The kernel's call that reads an attribute relative to an open folder (Linux 6.13 on). The
// C library of older systems has no wrapper, and their kernels answer ENOSYS.
#if defined(SYS_getxattrat)
constexpr long kGetxattratCall = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__i386__) || defined(__arm__) || \
    defined(__riscv) || defined(__powerpc__) || defined(__s390__)
constexpr long kGetxattratCall = 464;  // the same number on every architecture that has it
#else
constexpr long kGetxattratCall = -1;
#endif

struct XattrArgs {  // the kernel's struct xattr_args
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

std::atomic<bool> getxattrat_missing{kGetxattratCall < 0};

ssize_t GetXattrAt(int dir_fd, const char* name, void* buffer, std::size_t size) {
  XattrArgs args{reinterpret_cast<std::uintptr_t>(buffer), static_cast<std::uint32_t>(size), 0};
  return ::syscall(kGetxattratCall, dir_fd, name, AT_SYMLINK_NOFOLLOW, kDosAttribXattr, &args,
                   sizeof args);
}

}  // namespace

StoredAttrib ReadStoredAttribAt(int dir_fd, const std::string& name) {
  std::string path;
  return ReadStoredWith([&](void* buffer, std::size_t size) -> ssize_t {
    if (!getxattrat_missing.load(std::memory_order_relaxed)) {
      ssize_t length = GetXattrAt(dir_fd, name.c_str(), buffer, size);
      // ENOSYS: an older kernel, from here on; EPERM: perhaps a sandbox that refuses calls it
      // does not know. Either way the path form answers.
      if (length >= 0 || (errno != ENOSYS && errno != EPERM)) return length;
      if (errno == ENOSYS) getxattrat_missing.store(true, std::memory_order_relaxed);
    }
    // The open folder by its descriptor's own path: the kernel takes the folder that is open,
    // whatever its path names by now.
    if (path.empty()) path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
    return ::lgetxattr(path.c_str(), kDosAttribXattr, buffer, size);
  });
}

int DefaultStoredBits(const struct stat& st, bool dot_name) {
  int bits = dot_name ? kAttrHidden : 0;
  if (S_ISREG(st.st_mode)) bits |= kAttrArchive;
  return bits;
}

int DosAttributes(const struct stat& st, const StoredAttrib& stored, bool dot_name) {
  int attr = stored.state == XattrRead::kValue ? stored.bits : DefaultStoredBits(st, dot_name);
  if (S_ISDIR(st.st_mode)) {
    attr |= kAttrDirectory;
  } else if ((st.st_mode & 0222) == 0) {
    attr |= kAttrReadOnly;
  }
  return attr;
}

}  // namespace sumbra::platform
