#include "platform/posix/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "platform/posix/copy_temporaries.h"
#include "platform/posix_paths.h"

namespace sumbra::platform {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool FlushToDisk(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINVAL) return true;
    if (errno != EINTR) return false;
  }
  return true;
}

bool FlushFolder(const std::string& folder, const FlushFunction& flush) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && flush(fd.get());
}

bool FlushFolderAt(int folder_fd, const FlushFunction& flush) {
  FileDescriptor fd(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && flush(fd.get());
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlinkat(folder_fd_, path_.c_str(), 0);
  if (lock_fd_ >= 0) ::close(lock_fd_);  // last: the name is gone or published by now
  if (owned_folder_fd_ >= 0) ::close(owned_folder_fd_);
}

bool ReplacementFile::Create(const std::string& folder, bool nameless_allowed, mode_t mode) {
  owned_folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return owned_folder_fd_ >= 0 && Create(owned_folder_fd_, nameless_allowed, mode);
}

bool ReplacementFile::Create(int folder_fd, bool nameless_allowed, mode_t mode) {
  folder_fd_ = folder_fd;
  static const bool proc_fds = ::access("/proc/self/fd", X_OK) == 0;
  if (proc_fds && nameless_allowed) {
    fd_ = ::openat(folder_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Nothing can find a file without a name, so it is locked only once it gets one.
    if (fd_ >= 0) return true;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = RandomName();
    int fd = ::openat(folder_fd_, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST) return false;
      continue;
    }
    fd_ = fd;
    if (!Lock()) {
      int error = errno;
      ::unlinkat(folder_fd_, path.c_str(), 0);
      errno = error;
      return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_nlink > 0) {
      path_ = path;
      // Before the first byte: from here on a sweep can tell a leftover of ours. Where the
      // file system keeps no attributes, the name carries this machine's mark already.
      marked_ = MarkCopyTemporary(fd_, path);
      return true;
    }
    // Another copy's clean-up took the new name for a leftover before it was locked.
    ::close(lock_fd_);
    ::close(fd_);
    lock_fd_ = fd_ = -1;
  }
  errno = EEXIST;
  return false;
}

namespace {

// Gives the nameless file open at fd the name in the folder. Linking the descriptor itself
// spares the kernel the walk through /proc that the other form costs for every file (the
// largest part of a publish); it takes a privilege an ordinary user lacks, which the kernel
// tells as a missing file. That is learned at the first name the /proc form then gives, and
// the /proc form taken from there on.
bool LinkNameless(int fd, int folder_fd, const std::string& name) {
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", folder_fd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), folder_fd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return false;
  }
  by_descriptor.store(false, std::memory_order_relaxed);
  return true;
}

}  // namespace

bool ReplacementFile::Publish(const std::string& target, bool replacing) {
  if (path_.empty()) {
    if (!replacing) {
      if (!LinkNameless(fd_, folder_fd_, target)) return false;
      return CloseKeepingName(target);
    }
    // A link cannot take an existing name: link a temporary name, then rename it over. The
    // lock comes first, so no clean-up takes that name for a leftover.
    if (!Lock()) return false;
    for (int attempt = 0; path_.empty(); ++attempt) {
      std::string path = RandomName();
      // Marked for the name before it has one, as a temporary created with its name is.
      marked_ = MarkCopyTemporary(fd_, path);
      if (LinkNameless(fd_, folder_fd_, path)) {
        path_ = path;
      } else if (errno != EEXIST || attempt == 100) {
        return false;
      }
    }
  }
  if (!CloseKeepingName(path_)) return false;
  int rc = replacing ? -1
                     : ::renameat2(folder_fd_, path_.c_str(), folder_fd_, target.c_str(),
                                   RENAME_NOREPLACE);
  if (!replacing && rc != 0 && (errno == EINVAL || errno == ENOSYS)) replacing = true;
  if (replacing) rc = ::renameat(folder_fd_, path_.c_str(), folder_fd_, target.c_str());
  if (rc != 0) return false;
  path_.clear();
  // Only now: a copy killed before the rename leaves a temporary that still bears its mark.
  if (marked_) UnmarkCopyTemporary(lock_fd_);
  return true;
}

// Closes the file; a close that reports a failed write takes the named file away again.
bool ReplacementFile::CloseKeepingName(const std::string& name) {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) == 0) return true;
  int error = errno;
  ::unlinkat(folder_fd_, name.c_str(), 0);
  errno = error;
  return false;
}

// The lock is held through a second descriptor of the same open file, so that closing the
// written descriptor (which reports late write errors) does not let it go before the rename.
bool ReplacementFile::Lock() {
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return lock_fd_ >= 0;
}

std::string ReplacementFile::RandomName() {
  // One generator per thread: copies are staged on several at once.
  thread_local std::mt19937_64 random(std::random_device{}());
  return CopyTemporaryName(random());
}

}  // namespace sumbra::platform
