#include "platform/posix/trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/posix_write.h"

namespace sumbra::platform {
namespace {

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data == '/') return data;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') {
    if (const passwd* entry = ::getpwuid(::geteuid())) home = entry->pw_dir;
  }
  return std::string(home != nullptr && *home == '/' ? home : "/") + "/.local/share";
}

// The device of a path that may not exist yet: that of its nearest existing folder, which is
// where the path would be made.
std::optional<dev_t> DeviceOfPath(std::string path) {
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_dev;
    if (path == "/") return std::nullopt;
    path = ParentOf(path);
  }
}

// A folder that is ours alone and no link: made when missing.
bool OwnFolder(const std::string& path, bool make) {
  if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  return ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Every folder of path made, as far as it is missing (mode 0700, as the trash wants it).
bool MakeFolders(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  if (path != "/" && !MakeFolders(ParentOf(path))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool TrashFolderUsable(const std::string& folder, bool make) {
  return OwnFolder(folder, make) && OwnFolder(folder + "/files", true) &&
         OwnFolder(folder + "/info", true);
}

// The top folder of the file system that holds the folder: the highest one on its device.
std::string TopFolder(std::string folder, dev_t device) {
  while (folder != "/") {
    std::string parent = ParentOf(folder);
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    folder = parent;
  }
  return folder;
}

std::string TrashDateText(std::time_t at) {
  std::tm parts{};
  ::localtime_r(&at, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

}  // namespace

std::string TrashPathEncode(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> TrashPathDecode(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = digit(text[i + 1]);
    int low = digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string TrashInfoText(const std::string& path, std::time_t deleted_at) {
  return "[Trash Info]\nPath=" + TrashPathEncode(path) +
         "\nDeletionDate=" + TrashDateText(deleted_at) + "\n";
}

std::optional<std::string> TrashEntryOrigin(const TrashEntry& entry) {
  FILE* file = std::fopen(entry.InfoPath().c_str(), "re");
  if (file == nullptr) return std::nullopt;
  char line[8192];
  std::optional<std::string> path;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.rfind("Path=", 0) == 0) path = TrashPathDecode(text.substr(5));
  }
  std::fclose(file);
  if (!path || path->empty()) return std::nullopt;
  if (path->front() == '/') return path;
  // A relative path is from the top folder that holds the trash.
  std::string top = BaseName(entry.folder).rfind(".Trash-", 0) == 0
                        ? ParentOf(entry.folder)
                        : ParentOf(ParentOf(entry.folder));
  return (top == "/" ? "" : top) + "/" + *path;
}

const Trash::Found& Trash::FolderFor(const std::string& host_path, dev_t device) {
  auto known = found_.find(device);
  if (known != found_.end()) return known->second;
  Found found;
  const std::string home_trash = DataHome() + "/Trash";
  std::optional<dev_t> home_device = DeviceOfPath(home_trash);
  const std::string uid = std::to_string(::geteuid());
  if (home_device && *home_device == device) {
    if (MakeFolders(DataHome()) && TrashFolderUsable(home_trash, true)) {
      found.folder = home_trash;
    } else {
      found.error = errno;
      found.why = "the home trash " + home_trash + " cannot be used: " + std::strerror(errno);
    }
  } else {
    const std::string top = TopFolder(ParentOf(host_path), device);
    const std::string top_slash = top == "/" ? "/" : top + "/";
    // An administrator's .Trash counts only as a sticky folder that is no link: anyone may
    // then add their own folder to it, and nobody remove another's.
    struct stat shared {};
    const std::string admin = top_slash + ".Trash";
    if (::lstat(admin.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) && TrashFolderUsable(admin + "/" + uid, true)) {
      found.folder = admin + "/" + uid;
    } else if (TrashFolderUsable(top_slash + ".Trash-" + uid, true)) {
      found.folder = top_slash + ".Trash-" + uid;
    } else {
      found.error = errno != 0 ? errno : EACCES;
      found.why = "no trash can be made in " + top + ": " + std::strerror(found.error);
    }
    found.path_base = top_slash;
  }
  return found_.emplace(device, std::move(found)).first->second;
}

namespace {

TrashEntry NumberedEntry(const std::string& folder, const std::string& base, std::uint64_t number) {
  return TrashEntry{folder, number == 1 ? base : base + "." + std::to_string(number)};
}

bool NoteTaken(const std::string& folder, const std::string& base, std::uint64_t number) {
  return ::access(NumberedEntry(folder, base, number).InfoPath().c_str(), F_OK) == 0;
}

// Where the first keep of a name in this run starts looking: past the versions the trash holds
// already, found by doubling and halving over their notes, so years of runs over the same
// files (hundreds of versions of each name) cost a few looks a name, not one per version.
// Versions taken back leave gaps, which this may pass over; any free number serves.
std::uint64_t FirstFreeNumber(const std::string& folder, const std::string& base) {
  if (!NoteTaken(folder, base, 1)) return 1;
  std::uint64_t taken = 1;
  std::uint64_t free = 2;
  while (NoteTaken(folder, base, free)) {
    taken = free;
    if (free > std::numeric_limits<std::uint64_t>::max() / 2) return free + 1;
    free *= 2;
  }
  while (free - taken > 1) {
    const std::uint64_t middle = taken + (free - taken) / 2;
    (NoteTaken(folder, base, middle) ? taken : free) = middle;
  }
  return free;
}

}  // namespace

std::optional<TrashEntry> Trash::Put(const std::string& host_path, const struct stat& st,
                                     TrashHow how, std::string& why,
                                     const std::function<void(const TrashEntry&)>& before,
                                     int dir_fd, const char* name) {
  const int from_fd = name != nullptr ? dir_fd : AT_FDCWD;
  const char* from = name != nullptr ? name : host_path.c_str();
  const Found& found = FolderFor(host_path, st.st_dev);
  if (found.folder.empty()) {
    why = found.why;
    errno = found.error;
    return std::nullopt;
  }
  std::string noted = host_path;
  if (!found.path_base.empty() && host_path.rfind(found.path_base, 0) == 0) {
    noted = host_path.substr(found.path_base.size());
  }
  const std::string info = TrashInfoText(noted, std::time(nullptr));
  const std::string base = BaseName(host_path);
  // Names are tried from the first one this run has not yet seen taken: a tree of many files of
  // one name (every index.html of a site) then costs one try each, not one for every version
  // kept before it, and no count of versions already kept makes a keep fail.
  std::uint64_t& first_free = next_number_[found.folder + '/' + base];
  if (first_free == 0) first_free = FirstFreeNumber(found.folder, base);
  for (std::uint64_t number = first_free; number < std::numeric_limits<std::uint64_t>::max();
       ++number) {
    first_free = number + 1;
    TrashEntry entry = NumberedEntry(found.folder, base, number);
    // The note first, made with O_EXCL: its name is then ours, and a file manager that finds
    // the file also finds where it came from.
    int fd = ::open(entry.InfoPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      why = "cannot write " + entry.InfoPath() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    bool written = WriteAll(fd, info);
    int error = errno;
    ::close(fd);
    if (!written) {
      ::unlink(entry.InfoPath().c_str());
      errno = error;
      why = "cannot write " + entry.InfoPath() + ": " + std::strerror(error);
      return std::nullopt;
    }
    const std::string target = entry.FilePath();
    if (before) before(entry);
    int rc = how == TrashHow::kLink
                 ? ::linkat(from_fd, from, AT_FDCWD, target.c_str(), 0)
                 : ::renameat2(from_fd, from, AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc == 0) return entry;
    error = errno;
    ::unlink(entry.InfoPath().c_str());
    if (error == EEXIST) continue;  // a file left there without its note: the next name
    errno = error;
    why = std::string("cannot ") + (how == TrashHow::kLink ? "link " : "move ") + host_path +
          " into " + found.folder + ": " + std::strerror(error);
    return std::nullopt;
  }
  errno = EEXIST;
  why = "no free name in " + found.folder;
  return std::nullopt;
}

bool Trash::TakeBack(const TrashEntry& entry, TrashHow how, const std::string& host_path) {
  const std::string file = entry.FilePath();
  int rc = how == TrashHow::kLink
               ? ::unlink(file.c_str())
               : ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, host_path.c_str(), RENAME_NOREPLACE);
  if (rc != 0) return false;
  ::unlink(entry.InfoPath().c_str());
  return true;
}

}  // namespace sumbra::platform
