#include "platform/posix/folder_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace sumbra::platform {

namespace {

// File systems whose every change passes through this kernel, so its notification sees it.
bool IsLocalFileSystem(int folder_fd) {
  struct statfs info {};
  if (::fstatfs(folder_fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
    case 0xF2F52010UL:  // f2fs
    case 0x2FC12FC1UL:  // zfs
    case 0x4D44UL:      // vfat
    case 0x2011BAB0UL:  // exfat
    case 0x7366746EUL:  // ntfs3
    case 0x794C7630UL:  // overlay
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR;

}  // namespace

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

FolderIndex::~FolderIndex() {
  if (notify_fd_ >= 0) ::close(notify_fd_);
}

void FolderIndex::Add(Names& names, const std::string& host_name) {
  auto& same = names[AsciiUpper(host_name)];
  if (std::find(same.begin(), same.end(), host_name) == same.end()) same.push_back(host_name);
}

void FolderIndex::Remove(Names& names, const std::string& host_name) {
  auto it = names.find(AsciiUpper(host_name));
  if (it == names.end()) return;
  auto found = std::find(it->second.begin(), it->second.end(), host_name);
  if (found != it->second.end()) it->second.erase(found);
  if (it->second.empty()) names.erase(it);
}

bool FolderIndex::Read(int folder_fd, Names& names) {
  int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    Add(names, entry->d_name);
  }
  return true;
}

bool FolderIndex::Watching() {
  if (notify_fd_ < 0 && !notify_failed_) {
    notify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    notify_failed_ = notify_fd_ < 0;
  }
  return notify_fd_ >= 0;
}

void FolderIndex::Drop(std::list<Listing>::iterator it, bool remove_watch) {
  if (remove_watch) ::inotify_rm_watch(notify_fd_, it->watch);
  folders_.erase(it);
}

void FolderIndex::ApplyChanges() {
  if (notify_fd_ < 0) return;
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    ssize_t length = ::read(notify_fd_, buffer, sizeof buffer);
    if (length <= 0) {
      if (length < 0 && errno == EINTR) continue;
      return;  // EAGAIN: every queued change is applied
    }
    // A read hands out every queued change that fits: with room left for the longest one, the
    // queue was empty when it returned, and asking again would only cost a call.
    const bool drained =
        static_cast<std::size_t>(length) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Changes were lost: nothing kept can be trusted any more.
        while (!folders_.empty()) Drop(folders_.begin(), true);
        continue;
      }
      auto it = std::find_if(folders_.begin(), folders_.end(),
                             [&](const Listing& listing) { return listing.watch == event->wd; });
      if (it == folders_.end()) continue;
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
        Drop(it, !(event->mask & IN_IGNORED));
        continue;
      }
      if (event->len == 0) continue;
      std::string name(event->name);  // NUL-padded to its length
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) Add(it->by_folded_name, name);
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) Remove(it->by_folded_name, name);
    }
    if (drained) return;
  }
}

std::optional<std::vector<std::string>> FolderIndex::Find(int folder_fd,
                                                          const std::string& host_name) {
  struct stat st {};
  if (::fstat(folder_fd, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Find(folder_fd, st.st_dev, st.st_ino, host_name);
}

std::optional<std::vector<std::string>> FolderIndex::Find(int folder_fd, dev_t dev, ino_t ino,
                                                          const std::string& host_name) {
  struct stat st {};
  st.st_dev = dev;
  st.st_ino = ino;
  ApplyChanges();

  const Names* names = nullptr;
  Names uncached;
  auto it = std::find_if(folders_.begin(), folders_.end(), [&](const Listing& listing) {
    return listing.dev == st.st_dev && listing.ino == st.st_ino;
  });
  if (it != folders_.end()) {
    folders_.splice(folders_.begin(), folders_, it);
    names = &folders_.front().by_folded_name;
  } else if (IsLocalFileSystem(folder_fd) && Watching()) {
    // Watch first, then read: a change made meanwhile is both read and queued, and applying
    // it again changes nothing. The watch is set through the descriptor's own path, so it is
    // on the folder that is open.
    const std::string own_path = "/proc/self/fd/" + std::to_string(folder_fd);
    int watch = ::inotify_add_watch(notify_fd_, own_path.c_str(), kWatchedChanges);
    if (watch >= 0) {
      Listing listing;
      listing.dev = st.st_dev;
      listing.ino = st.st_ino;
      listing.watch = watch;
      if (!Read(folder_fd, listing.by_folded_name)) {
        const int error = errno;  // why the folder could not be read, for the caller
        ::inotify_rm_watch(notify_fd_, watch);
        errno = error;
        return std::nullopt;
      }
      folders_.push_front(std::move(listing));
      if (folders_.size() > kMaxFolders) Drop(std::prev(folders_.end()), true);
      names = &folders_.front().by_folded_name;
    }
  }
  if (names == nullptr) {
    if (!Read(folder_fd, uncached)) return std::nullopt;
    names = &uncached;
  }
  auto found = names->find(AsciiUpper(host_name));
  if (found == names->end()) return std::vector<std::string>{};
  return found->second;
}

}  // namespace sumbra::platform
