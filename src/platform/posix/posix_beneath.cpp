#include "platform/posix/posix_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/posix_paths.h"

namespace sumbra::platform {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::mutex root_mutex;
std::atomic<bool> openat2_missing{false};

std::shared_ptr<const FileDescriptor> Own(int fd) {
  return std::make_shared<const FileDescriptor>(fd);
}

// The folder in one call when no name on the way is a link: what most paths are. Anything
// else (a link, a kernel without the call) is left to the walk name by name; -1 then.
int OpenWithoutLinks(int root_fd, const std::vector<std::string>& parts) {
  if (openat2_missing.load(std::memory_order_relaxed)) return -1;
  std::string relative;
  for (const auto& part : parts) relative += (relative.empty() ? "" : "/") + part;
  struct open_how how {};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
  long fd = ::syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
    // An older kernel, or a sandbox that refuses calls it does not know: the walk answers.
    openat2_missing.store(true, std::memory_order_relaxed);
  }
  return static_cast<int>(fd);
}

bool IsLinkAt(int folder_fd, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

int ReadLinkAt(int folder_fd, const std::string& name, std::string& target) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlinkat(folder_fd, name.c_str(), buffer, sizeof buffer);
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) == sizeof buffer) return ENAMETOOLONG;
  target.assign(buffer, static_cast<std::size_t>(length));
  return 0;
}

// The names of a host path, "." dropped, ".." kept for the caller to weigh.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string name = path.substr(start, i - start);
      if (!name.empty() && name != ".") names.push_back(std::move(name));
      start = i + 1;
    }
  }
  return names;
}

// base with names applied; false when a ".." climbs above the top.
bool Apply(std::vector<std::string>& base, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (name != "..") {
      base.push_back(name);
    } else if (base.empty()) {
      return false;
    } else {
      base.pop_back();
    }
  }
  return true;
}

}  // namespace

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool LeadsToNothing(const BeneathFolder& folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder.fd->get(), name.c_str(), &st, 0) != 0 && errno == ENOENT;
}

DriveRoot::DriveRoot(std::string root, std::string real_root, bool links_out_allowed)
    : root_(std::move(root)),
      real_root_(std::move(real_root)),
      links_out_allowed_(links_out_allowed) {}

int DriveRoot::Root(BeneathFolder& out) const {
  std::lock_guard<std::mutex> lock(root_mutex);
  // Opened once and held: the drive is the folder that was there when it was first used,
  // wherever it is renamed to since.
  if (!root_fd_) {
    int fd = ::open(root_.c_str(), kFolderFlags);
    if (fd < 0) return errno;
    root_fd_ = Own(fd);
    // The folder's own name now, links and all resolved: a drive mapped before its folder was
    // made, through a link, would else take its own absolute links for links out.
    char real[PATH_MAX];
    ssize_t length = ::readlink(ProcPath(fd).c_str(), real, sizeof real);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof real && real[0] == '/') {
      real_root_.assign(real, static_cast<std::size_t>(length));
    }
  }
  out.fd = root_fd_;
  out.parts.clear();
  out.outside = false;
  return 0;
}

std::string DriveRoot::real_root() const {
  {
    std::lock_guard<std::mutex> lock(root_mutex);
    if (root_fd_) return real_root_;
  }
  // Not used yet: the folder as it is now, without opening it, since the first use decides
  // which folder the drive holds.
  char real[PATH_MAX];
  return ::realpath(root_.c_str(), real) ? std::string(real) : root_;
}

int DriveRoot::OpenFolder(const std::vector<std::string>& parts, BeneathFolder& out) const {
  BeneathFolder root;
  if (int error = Root(root)) return error;
  if (parts.empty()) {
    out = root;
    return 0;
  }
  int fd = OpenWithoutLinks(root.fd->get(), parts);
  if (fd >= 0) {
    out.fd = Own(fd);
    out.parts = parts;
    out.outside = false;
    return 0;
  }
  if (errno != ELOOP && errno != EXDEV && errno != ENOTDIR && errno != ENOSYS && errno != EPERM &&
      errno != EAGAIN && !openat2_missing.load(std::memory_order_relaxed)) {
    return errno;
  }
  int links_left = kMaxLinks;
  return Walk(parts, out, links_left);
}

int DriveRoot::OpenChild(const BeneathFolder& folder, const std::string& name,
                         BeneathFolder& out) const {
  int fd = ::openat(folder.fd->get(), name.c_str(),
                    folder.outside ? kFolderFlags : kFolderFlags | O_NOFOLLOW);
  if (fd >= 0) {
    out.fd = Own(fd);
    out.parts = folder.parts;
    out.parts.push_back(name);
    out.outside = folder.outside;
    return 0;
  }
  int error = errno;
  if (folder.outside || (error != ELOOP && error != ENOTDIR) || !IsLinkAt(folder.fd->get(), name)) {
    return error;
  }
  BeneathTarget target;
  if (int follow = FollowLink(folder, name, target)) return follow;
  BeneathFolder holder = target.folder;
  fd = ::openat(holder.fd->get(), target.name.c_str(), kFolderFlags | O_NOFOLLOW);
  if (fd < 0) return errno == ELOOP ? ENOTDIR : errno;
  out.fd = Own(fd);
  out.parts = holder.parts;
  if (target.name != ".") out.parts.push_back(target.name);  // "." is the holder itself
  out.outside = holder.outside;
  return 0;
}

int DriveRoot::FollowLink(const BeneathFolder& folder, const std::string& name,
                          BeneathTarget& out) const {
  BeneathFolder holder = folder;
  std::string leaf = name;
  for (int links = 0;; ++links) {
    if (links == kMaxLinks) return ELOOP;
    if (!IsLinkAt(holder.fd->get(), leaf)) break;
    std::string target;
    if (int error = ReadLinkAt(holder.fd->get(), leaf, target)) return error;
    std::vector<std::string> names;
    int error = holder.outside ? EXDEV : TargetBeneath(holder.parts, target, names);
    if (error == EXDEV && (holder.outside || links_out_allowed_)) {
      // A link out that the drive allows is followed the host's way up to its last name,
      // which is looked at here, so the loop can tell what that names.
      std::string base = target.front() == '/' ? target : ProcPath(holder.fd->get()) + "/" + target;
      std::size_t slash = base.find_last_of('/');
      std::string last = base.substr(slash + 1);
      BeneathFolder next;
      if (last.empty() || last == "." || last == "..") {
        // A target ending in a folder's own name: that folder is what it names.
        if (int outside = Outside(base, next)) return outside;
        out.folder = next;
        out.name = ".";
        return 0;
      }
      if (int outside = Outside(slash == 0 ? "/" : base.substr(0, slash), next)) return outside;
      holder = next;
      leaf = last;
      continue;
    }
    if (error) return error;
    if (names.empty()) {
      // A link to the drive's root itself.
      if (int root = Root(out.folder)) return root;
      out.name = ".";
      return 0;
    }
    leaf = names.back();
    names.pop_back();
    int links_left = kMaxLinks - links;
    BeneathFolder next;
    if (int walk = Walk(names, next, links_left)) return walk;
    holder = next;
  }
  out.folder = holder;
  out.name = leaf;
  return 0;
}

int DriveRoot::Walk(std::vector<std::string> names, BeneathFolder& out, int& links_left) const {
  BeneathFolder at;
  if (int error = Root(at)) return error;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    int fd =
        ::openat(at.fd->get(), name.c_str(), at.outside ? kFolderFlags : kFolderFlags | O_NOFOLLOW);
    if (fd >= 0) {
      at.fd = Own(fd);
      at.parts.push_back(name);
      continue;
    }
    int error = errno;
    if (at.outside || (error != ELOOP && error != ENOTDIR) || !IsLinkAt(at.fd->get(), name)) {
      return error;
    }
    if (--links_left < 0) return ELOOP;
    std::string target;
    if (int read = ReadLinkAt(at.fd->get(), name, target)) return read;
    std::vector<std::string> beneath;
    if (int leaves = TargetBeneath(at.parts, target, beneath)) {
      if (leaves != EXDEV || !links_out_allowed_) return leaves;
      std::string host = target.front() == '/' ? target : ProcPath(at.fd->get()) + "/" + target;
      BeneathFolder next;
      if (int outside = Outside(host, next)) return outside;
      at = next;
      continue;
    }
    // Start again from the root with the link's target in its place: the names walked so far
    // are on disk as they are, so the target's ".." means what it means there.
    names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    names.insert(names.begin(), beneath.begin(), beneath.end());
    if (int error = Root(at)) return error;
    i = static_cast<std::size_t>(-1);
  }
  out = at;
  return 0;
}

int DriveRoot::TargetBeneath(const std::vector<std::string>& link_folder, const std::string& target,
                             std::vector<std::string>& out) const {
  if (target.empty()) return ENOENT;
  if (target.front() != '/') {
    out = link_folder;
    return Apply(out, Names(target)) ? 0 : EXDEV;
  }
  // An absolute target is inside when it lies below the root by either of the root's names.
  std::vector<std::string> whole;
  for (const auto& name : Names(target)) {
    if (name != "..") {
      whole.push_back(name);
    } else if (!whole.empty()) {  // "/.." is "/"
      whole.pop_back();
    }
  }
  const std::string real = real_root();
  for (const std::string* root : {&root_, &real}) {
    std::vector<std::string> top = Names(*root);
    if (top.size() <= whole.size() && std::equal(top.begin(), top.end(), whole.begin())) {
      out.assign(whole.begin() + static_cast<std::ptrdiff_t>(top.size()), whole.end());
      return 0;
    }
  }
  return EXDEV;
}

int DriveRoot::Outside(const std::string& host_path, BeneathFolder& out) const {
  int fd = ::open(host_path.c_str(), kFolderFlags);
  if (fd < 0) return errno;
  out.fd = Own(fd);
  out.parts.clear();
  out.outside = true;
  return 0;
}

}  // namespace sumbra::platform
