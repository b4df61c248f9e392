// A small file system of its own over a test's folder, for the failures only a real one
// gives: a full disk, a read-only mount, a file system that keeps no user attributes. Mounting
// takes root; where it cannot be had, the test says why it is skipped. Unmounted with its owner,
// before the folder is cleaned up.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace sumbra::testing {

class ScopedMount {
 public:
  // A tmpfs of the given size ("1m") over folder, which must exist.
  ScopedMount(const std::filesystem::path& folder, const std::string& size) : folder_(folder) {
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + ")";
    }
  }
  // A file system that keeps no user attributes (ramfs) over folder, which must exist; not
  // mounted, with the reason, where the kernel's ramfs keeps them after all.
  static constexpr struct WithoutUserAttributes {
  } kWithoutUserAttributes{};
  ScopedMount(const std::filesystem::path& folder, WithoutUserAttributes) : folder_(folder) {
    if (::mount("ramfs", folder_.c_str(), "ramfs", 0, nullptr) != 0) {
      why_not_ = "cannot mount a file system without user attributes here (" +
                 std::string(std::strerror(errno)) + ")";
      return;
    }
    mounted_ = true;
    const std::filesystem::path probe = folder_ / ".probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    const bool keeps = fd >= 0 && ::fsetxattr(fd, "user.probe", "1", 1, 0) == 0;
    if (fd >= 0) ::close(fd);
    ::unlink(probe.c_str());
    if (keeps) {
      ::umount2(folder_.c_str(), MNT_DETACH);
      mounted_ = false;
      why_not_ = "this kernel's ramfs keeps user attributes";
    }
  }
  ~ScopedMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;

  bool Mounted() const { return mounted_; }
  // Why it is not mounted, for the skip message.
  const std::string& WhyNot() const { return why_not_; }

  // From now on read-only: writes fail with EROFS. False when the host refuses.
  bool MakeReadOnly() {
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
      return true;
    }
    why_not_ = "cannot make the mount read-only (" + std::string(std::strerror(errno)) + ")";
    return false;
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace sumbra::testing
