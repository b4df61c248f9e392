// The settings file on a POSIX host: links followed, write bits as read-only, and a
// temporary file renamed over the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

#include "platform/host_file.h"

namespace sumbra::platform {
namespace {

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Creates a new file with a name of its own beside target. The kernel applies the umask to
// its 0666, which is the mode a new settings file should get.
int CreateTempBeside(const std::filesystem::path& folder, const std::string& name,
                     std::string& temp_path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    temp_path = (folder / ("." + name + "." + suffix)).string();
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes data to a temporary file beside target and renames it over target, so a reader
// sees the old file or the new one and a failure anywhere leaves the old file whole.
// keep_mode: the old file's permissions, which the new one takes over.
bool ReplaceFileKeepingMode(const std::string& target, const std::string& data,
                            std::optional<mode_t> keep_mode) {
  std::filesystem::path target_path(target);
  std::filesystem::path folder = target_path.parent_path();
  if (folder.empty()) folder = ".";
  std::string temp;
  int fd = CreateTempBeside(folder, target_path.filename().string(), temp);
  if (fd < 0) return false;
  bool ok = (!keep_mode || ::fchmod(fd, *keep_mode) == 0) && WriteAll(fd, data) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

}  // namespace

std::string WriteTargetOf(const std::string& host_path) {
  struct stat info {};
  if (::lstat(host_path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code ec;
    auto resolved = std::filesystem::canonical(host_path, ec);
    if (!ec) return resolved.string();
  }
  return host_path;
}

bool HostFileWritable(const std::string& host_path) {
  struct stat info {};
  return ::stat(host_path.c_str(), &info) == 0 && (info.st_mode & 0222) != 0;
}

bool ReplaceHostFile(const std::string& target, const std::string& data) {
  struct stat info {};
  std::optional<mode_t> keep_mode;
  if (::stat(target.c_str(), &info) == 0) keep_mode = info.st_mode & 07777;
  return ReplaceFileKeepingMode(target, data, keep_mode);
}

}  // namespace sumbra::platform
