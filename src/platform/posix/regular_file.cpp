/*
 * Reads a whole regular file into memory, up to a byte limit, and reports each failure as a
 * status, mostly with an errno value. The path is opened once and the type and size checks run on
 * that descriptor, so they describe the very file that is then read. Data gathered before a
 * failure is dropped.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sumbra::platform {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileRead ReadRegularFile(const std::string& host_path, std::uint64_t max_bytes) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before the type check
  // could refuse it; O_NOCTTY keeps a terminal from becoming the controlling one.
  Descriptor fd(::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    return FileRead::Failure(
        error == ENOENT ? FileReadStatus::kMissing : FileReadStatus::kCannotOpen, error);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return FileRead::Failure(FileReadStatus::kCannotOpen, errno);
  if (S_ISDIR(info.st_mode)) return FileRead::Failure(FileReadStatus::kFolder, EISDIR);
  if (!S_ISREG(info.st_mode)) return FileRead::Failure(FileReadStatus::kNotRegular);
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    return FileRead::Failure(FileReadStatus::kTooLarge, EFBIG);
  }

  FileRead result;
  result.data.reserve(static_cast<std::size_t>(info.st_size));
  // A file that grows while it is read is still held to the limit: one byte beyond it is
  // enough to know.
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileRead::Failure(FileReadStatus::kReadFailed, errno);
    if (got == 0) break;
    // With a limit of 10 and 8 bytes held, 2 more pass and 3 fail.
    if (result.data.size() + static_cast<std::uint64_t>(got) > max_bytes) {
      return FileRead::Failure(FileReadStatus::kTooLarge, EFBIG);
    }
    result.data.append(buffer, static_cast<std::size_t>(got));
  }
  result.status = FileReadStatus::kRead;
  return result;
}

}  // namespace sumbra::platform
