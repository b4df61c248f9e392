#include "platform/posix/change_queue.h"

#include <limits.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

// Every change of a folder's names, and the folder's own end; the same for every user of a
// watch, since a folder watched twice has one watch whose mask the last setter decides.
constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR;

}  // namespace

ChangeQueue::~ChangeQueue() {
  if (notify_fd_ >= 0) ::close(notify_fd_);
}

bool ChangeQueue::CanWatch(int folder_fd) {
  if (notify_fd_ < 0 && !notify_failed_) {
    notify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    notify_failed_ = notify_fd_ < 0;
  }
  return notify_fd_ >= 0 && IsLocalFileSystem(folder_fd);
}

int ChangeQueue::Watch(int folder_fd) {
  if (!CanWatch(folder_fd)) return -1;
  const std::string own_path = "/proc/self/fd/" + std::to_string(folder_fd);
  int watch = ::inotify_add_watch(notify_fd_, own_path.c_str(), kWatchedChanges);
  if (watch >= 0) ++uses_[watch];
  return watch;
}

void ChangeQueue::Unwatch(int watch) {
  auto it = uses_.find(watch);
  if (it == uses_.end()) return;  // already ended by the kernel
  if (--it->second > 0) return;
  uses_.erase(it);
  ::inotify_rm_watch(notify_fd_, watch);
}

void ChangeQueue::Apply(const std::function<void(const FolderChange&)>& first,
                        const std::function<void(const FolderChange&)>& second) {
  if (notify_fd_ < 0) return;
  auto tell = [&](const FolderChange& change) {
    first(change);
    second(change);
  };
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
      FolderChange change;
      change.watch = event->wd;
      if (event->mask & IN_Q_OVERFLOW) {
        change.watch = -1;
        change.overflow = true;
      } else if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
        change.gone = true;
        // The kernel ends the watch itself: nobody may remove it again, nor find it by number.
        if (event->mask & IN_IGNORED) uses_.erase(event->wd);
      } else if (event->len > 0) {
        change.name = std::string_view(event->name);  // NUL-padded to its length
        change.came = (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
      } else {
        continue;
      }
      tell(change);
    }
    if (drained) return;
  }
}

}  // namespace sumbra::platform
