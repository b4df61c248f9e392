// The DOS attribute bits as a POSIX host keeps them: the user.DOSATTRIB extended attribute
// read from a path or from an entry of an open folder, and the host's defaults from the mode
// and the name where none is stored.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_attrib.h"

namespace sumbra::platform {

namespace {

// Reads the value with read(buffer, size), which behaves as getxattr does, and hands use()
// the state and, with a value, its bytes.
template <typename ReadFn, typename UseFn>
auto WithStoredValue(ReadFn read, UseFn use) {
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
    return use((errno == ENODATA || errno == ENOTSUP) ? XattrRead::kNone : XattrRead::kUnreadable,
               std::string_view());
  }
  const char* data = large.empty() ? buffer : large.data();
  return use(XattrRead::kValue, std::string_view(data, static_cast<std::size_t>(length)));
}

StoredAttrib StoredAttribOf(XattrRead state, std::string_view value) {
  StoredAttrib stored;
  stored.state = state;
  if (state != XattrRead::kValue) return stored;
  auto bits = ParseDosAttrib(value);
  if (!bits) {
    // A value of neither form says nothing about the bits: read it as if none were stored.
    stored.state = XattrRead::kUnreadable;
    return stored;
  }
  stored.bits = *bits;
  return stored;
}

template <typename ReadFn>
StoredAttrib ReadStoredWith(ReadFn read) {
  return WithStoredValue(read, StoredAttribOf);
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

StoredAttrib ReadStoredAttrib(const std::string& host_path) {
  return ReadStoredWith([&](void* buffer, std::size_t size) {
    return ::getxattr(host_path.c_str(), kDosAttribXattr, buffer, size);
  });
}

StoredValue ReadStoredValue(const std::string& path) {
  return WithStoredValue(
      [&](void* buffer, std::size_t size) {
        return ::getxattr(path.c_str(), kDosAttribXattr, buffer, size);
      },
      [](XattrRead state, std::string_view value) {
        return StoredValue{StoredAttribOf(state, value), std::string(value)};
      });
}

namespace {

// Reads the value of the entry name of an open folder as read(buffer, size) would.
template <typename UseFn>
auto WithStoredValueAt(int dir_fd, const std::string& name, UseFn use) {
  std::string path;
  return WithStoredValue(
      [&](void* buffer, std::size_t size) -> ssize_t {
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
      },
      use);
}

}  // namespace

StoredAttrib ReadStoredAttribAt(int dir_fd, const std::string& name) {
  return WithStoredValueAt(dir_fd, name, StoredAttribOf);
}

StoredValue ReadStoredValueAt(int dir_fd, const std::string& name) {
  return WithStoredValueAt(dir_fd, name, [](XattrRead state, std::string_view value) {
    return StoredValue{StoredAttribOf(state, value), std::string(value)};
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
