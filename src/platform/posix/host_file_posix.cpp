// The program's own files on a POSIX host: links followed, write bits as read-only, and the
// new content published through the same replacement file the DOS file system's copy uses.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/host_file.h"
#include "platform/posix/replacement_file.h"
#include "platform/posix_write.h"

namespace sumbra::platform {
namespace {

// The folder the replacement is written into: the target's own, so the rename stays on one
// file system.
std::string FolderOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return std::string(".");
  return target.substr(0, slash == 0 ? 1 : slash);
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
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) return false;
  if (replacing && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const std::string folder = FolderOf(target);
  // A new file gets the usual mode (0666 less the umask); a replaced one keeps its own.
  ReplacementFile file;
  if (!file.Create(folder, true, 0666)) return false;
  if (replacing && ::fchmod(file.fd(), old.st_mode & 07777) != 0) return false;
  if (!WriteAll(file.fd(), data) || !FlushToDisk(file.fd())) return false;
  if (!file.Publish(target.substr(target.find_last_of('/') + 1), true)) return false;
  // The new content has the name; a folder that cannot be flushed does not undo that.
  int error = errno;
  FlushFolder(folder);
  errno = error;
  return true;
}

}  // namespace sumbra::platform
