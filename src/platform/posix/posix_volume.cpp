#include "platform/posix/posix_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/dos_attrib.h"
#include "platform/posix/copy_temporaries.h"
#include "platform/posix/replacement_file.h"
#include "platform/posix_paths.h"
#include "platform/sjis.h"

namespace sumbra::platform {
namespace {

using enum VolumeStep;

class PosixFolder : public VolumeFolder {
 public:
  PosixFolder(BeneathFolder at, std::string shown, bool readable = false)
      : VolumeFolder(std::move(shown)), at(std::move(at)), readable(readable) {}
  int fd() const { return at.fd->get(); }
  // Which folder it is, looked at once however many steps ask; false when it cannot be.
  bool Identity(dev_t& dev, ino_t& ino) const {
    std::call_once(looked_, [this] {
      struct stat st {};
      known_ = ::fstat(fd(), &st) == 0 && S_ISDIR(st.st_mode);
      dev_ = st.st_dev;
      ino_ = st.st_ino;
    });
    dev = dev_;
    ino = ino_;
    return known_;
  }
  BeneathFolder at;
  // A folder opened for reading lists through its own descriptor, from its start each time;
  // one listing at a time, since they share the descriptor's place.
  const bool readable;
  mutable std::mutex listing;
  mutable bool listed = false;

 private:
  mutable std::once_flag looked_;
  mutable bool known_ = false;
  mutable dev_t dev_ = 0;
  mutable ino_t ino_ = 0;
};

const PosixFolder& Of(const FolderRef& folder) { return static_cast<const PosixFolder&>(*folder); }

// What both kinds of open file share: the descriptor the volume's calls act on.
class PosixOpen {
 public:
  virtual ~PosixOpen() = default;
  virtual int fd() const = 0;
};

class PosixFile : public VolumeFile, public PosixOpen {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  int fd() const override { return fd_.get(); }
  int NativeHandle() const override { return fd_.get(); }

 private:
  FileDescriptor fd_;
};

class PosixTemporary : public VolumeTemporary, public PosixOpen {
 public:
  explicit PosixTemporary(FolderRef folder) : folder(std::move(folder)) {}
  int fd() const override { return file.fd(); }
  FolderRef folder;  // held open for as long as the file lives
  ReplacementFile file;
};

// The descriptor of a file of a POSIX volume; -1 for one of another kind of volume.
int FdOf(VolumeFile& file) {
  auto* open = dynamic_cast<PosixOpen*>(&file);
  return open ? open->fd() : -1;
}

VolumeError Errno(VolumeStep step, ErrorSide side = ErrorSide::kNone) {
  return VolumeError::Of(errno != 0 ? errno : EIO, step, side);
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

void Fill(const struct stat& st, EntryStatus& out) {
  out.kind = KindOf(st.st_mode);
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.size = static_cast<std::int64_t>(st.st_size);
  out.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.mode = st.st_mode & 07777;
  out.owner = st.st_uid;
  out.group = st.st_gid;
}

// The attributes of what name is in an open folder (no link), the dot rule taken from
// dot_name: a link keeps the look of its own name.
void FillAttributes(int dir_fd, const std::string& name, const struct stat& st, bool dot_name,
                    EntryStatus& out) {
  StoredValue stored;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) stored = ReadStoredValueAt(dir_fd, name);
  out.attr = DosAttributes(st, stored.attrib, dot_name);
  out.attrib_record = std::move(stored.bytes);
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Stores value on the open file fd, or on the file path names; lost when the file system
// keeps no user attributes, where the file keeps what its host shows.
VolumeError Store(int fd, const std::string& path, const std::string& value, bool& lost) {
  lost = false;
  int rc = fd >= 0 ? ::fsetxattr(fd, kDosAttribXattr, value.data(), value.size(), 0)
                   : ::setxattr(path.c_str(), kDosAttribXattr, value.data(), value.size(), 0);
  if (rc == 0) return {};
  if (errno != ENOTSUP) return Errno(kSetAttributes);
  lost = true;
  return {};
}

}  // namespace

PosixVolume::PosixVolume(const DriveEntry& drive, PosixVolumeOptions options)
    : drive_(
          drive.root,
          [&] {
            char real[PATH_MAX];
            return ::realpath(drive.root.c_str(), real) ? std::string(real) : drive.root;
          }(),
          drive.links_out),
      options_(options),
      held_(changes_, [this](BeneathFolder at) {
        std::string shown = ShownPath(at.parts);
        return Held(std::move(at), std::move(shown));
      }) {}

std::string PosixVolume::ShownPath(const std::vector<std::string>& names) const {
  std::string shown = drive_.root();
  for (const auto& name : names) shown = Join(shown, name);
  return shown;
}

FolderRef PosixVolume::Held(BeneathFolder at, std::string shown, bool readable) const {
  return std::make_shared<const PosixFolder>(std::move(at), std::move(shown), readable);
}

// Opened once and held, with what the steps learn of it.
VolumeError PosixVolume::Root(FolderRef& out) {
  std::lock_guard<std::mutex> lock(root_mutex_);
  if (!root_) {
    BeneathFolder at;
    if (int error = drive_.Root(at)) return VolumeError::Of(error, kOpenRoot);
    root_ = Held(std::move(at), drive_.root());
  }
  out = root_;
  return {};
}

namespace {

// The folder a look-up of this thread just proved with a read of its volume's change queue,
// while nothing this program did has changed a folder of the volume since: a search of its
// spellings in the same look-up needs no second read. Another program's change after the read
// is as if it came after the search, which a look-up can never rule out.
struct JustRead {
  FolderRef folder;  // held here too, so no other folder can come to stand at its address
  std::uint64_t own_changes = 0;
};
thread_local JustRead just_read;

}  // namespace

void PosixVolume::ApplyChanges() {
  changes_.Apply([this](const FolderChange& change) { index_.Changed(change); },
                 [this](const FolderChange& change) { held_.Changed(change); });
}

VolumeError PosixVolume::OpenFolder(const std::vector<std::string>& names, FolderRef& out) {
  just_read = {};
  FolderRef root;
  if (VolumeError failed = Root(root)) return failed;
  {
    std::lock_guard<std::mutex> lock(changes_mutex_);
    const std::uint64_t own = own_changes_.load(std::memory_order_acquire);
    ApplyChanges();
    if (FolderRef held = held_.Hold(Of(root).at, names)) {
      just_read = {held, own};
      out = std::move(held);
      return {};
    }
  }
  BeneathFolder at;
  if (int error = drive_.OpenFolder(names, at)) return VolumeError::Of(error, kOpenFolder);
  out = Held(std::move(at), ShownPath(names));
  return {};
}

VolumeError PosixVolume::OpenChild(const FolderRef& folder, const std::string& name,
                                   FolderRef& out) {
  const PosixFolder& parent = Of(folder);
  BeneathFolder at;
  // A folder (no link) that may be read is opened for reading: a search lists it through the
  // same descriptor. A link, or a folder we may pass but not read, is opened by the walk.
  if (!parent.at.outside && name != "." && name != ".." && name.find('/') == std::string::npos) {
    int fd = ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      at.fd = std::make_shared<const FileDescriptor>(fd);
      at.parts = parent.at.parts;
      at.parts.push_back(name);
      out = Held(std::move(at), Join(parent.shown(), name), true);
      return {};
    }
  }
  if (int error = drive_.OpenChild(parent.at, name, at)) {
    return VolumeError::Of(NothingOrOut(error, parent.at, name), kOpenFolder);
  }
  out = Held(std::move(at), Join(parent.shown(), name));
  return {};
}

// Read straight from the kernel into one buffer: a second descriptor with a directory stream
// over it would only cost calls.
VolumeError PosixVolume::List(const FolderRef& folder, std::vector<RawEntry>& out) {
  out.clear();
  const PosixFolder& held = Of(folder);
  std::unique_lock<std::mutex> lock(held.listing, std::defer_lock);
  std::optional<FileDescriptor> own;
  int fd = held.fd();
  if (held.readable) {
    lock.lock();
    if (held.listed && ::lseek(fd, 0, SEEK_SET) != 0) return Errno(kList);
    held.listed = true;
  } else {
    own.emplace(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    fd = own->get();
    if (fd < 0) return VolumeError::Of(errno == ENOENT ? ENOTDIR : errno, kList);
  }
  alignas(struct dirent64) char buffer[32768];
  for (;;) {
    ssize_t length = ::getdents64(fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    // A folder removed while open reads as ENOENT: the folder is gone.
    if (length < 0) return VolumeError::Of(errno == ENOENT ? ENOTDIR : errno, kList);
    if (length == 0) return {};
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      EntryKind kind = entry->d_type == DT_REG       ? EntryKind::kFile
                       : entry->d_type == DT_DIR     ? EntryKind::kFolder
                       : entry->d_type == DT_LNK     ? EntryKind::kLink
                       : entry->d_type == DT_UNKNOWN ? EntryKind::kUnknown
                                                     : EntryKind::kOther;
      out.push_back({entry->d_name, kind, std::nullopt});
    }
  }
}

VolumeError PosixVolume::Spellings(const FolderRef& folder, const std::string& name,
                                   std::vector<std::string>& out) {
  dev_t dev = 0;
  ino_t ino = 0;
  if (!Of(folder).Identity(dev, ino)) return VolumeError::Of(ENOTDIR, kList);
  std::lock_guard<std::mutex> lock(changes_mutex_);
  const bool read_just_now = just_read.folder == folder &&
                             just_read.own_changes == own_changes_.load(std::memory_order_acquire);
  just_read = {};
  if (!read_just_now) ApplyChanges();
  auto found = index_.Find(Of(folder).fd(), dev, ino, name);
  if (!found) return VolumeError::Of(errno != 0 ? errno : EIO, kList);
  out = std::move(*found);
  return {};
}

VolumeError PosixVolume::Look(const FolderRef& folder, const std::string& name, EntryStatus& out,
                              bool with_attributes) {
  out = {};
  const int dir_fd = Of(folder).fd();
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno(kLook);
  Fill(st, out);
  if (with_attributes) FillAttributes(dir_fd, name, st, IsDotName(name), out);
  return {};
}

VolumeError PosixVolume::LookThrough(const FolderRef& folder, const std::string& name,
                                     EntryStatus& out) {
  out = {};
  struct stat st {};
  if (::fstatat(Of(folder).fd(), name.c_str(), &st, 0) != 0) return Errno(kLook);
  Fill(st, out);
  return {};
}

VolumeError PosixVolume::Identity(const FolderRef& folder, bool parent, EntryStatus& out) {
  out = {};
  const PosixFolder& held = Of(folder);
  const char* name = parent ? ".." : ".";
  struct stat st {};
  if (::fstatat(held.fd(), name, &st, 0) != 0) return Errno(kLook);
  Fill(st, out);
  // A folder's own name says whether it counts as hidden where nothing is stored.
  const auto& parts = held.at.parts;
  bool dot = parent ? parts.size() > 1 && IsDotName(parts[parts.size() - 2])
                    : !parts.empty() && IsDotName(parts.back());
  FillAttributes(held.fd(), name, st, dot, out);
  return {};
}

VolumeError PosixVolume::Follow(const FolderRef& folder, const std::string& name, VolumeTarget& out,
                                EntryStatus& status) {
  status = {};
  const PosixFolder& holder = Of(folder);
  BeneathTarget target;
  if (int error = drive_.FollowLink(holder.at, name, target)) {
    return VolumeError::Of(NothingOrOut(error, holder.at, name), kFollow);
  }
  std::string shown = target.folder.outside ? std::string() : ShownPath(target.folder.parts);
  const int dir_fd = target.folder.fd->get();
  out.name = target.name;
  out.folder = Held(std::move(target.folder), std::move(shown));
  struct stat st {};
  if (::fstatat(dir_fd, out.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};  // a link to nothing inside the drive: kMissing
    return Errno(kLook);
  }
  Fill(st, status);
  FillAttributes(dir_fd, out.name, st, IsDotName(name), status);
  return {};
}

VolumeError PosixVolume::OpenRead(const VolumeTarget& at, std::unique_ptr<VolumeFile>& out,
                                  EntryStatus& status) {
  int fd =
      ::openat(Of(at.folder).fd(), at.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return Errno(kOpen, ErrorSide::kSource);
  auto file = std::make_unique<PosixFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return VolumeError::Of(EINVAL, kOpen, ErrorSide::kSource);
  }
  Fill(st, status);
  out = std::move(file);
  return {};
}

VolumeError PosixVolume::OpenWrite(const VolumeTarget& at, bool create, bool truncate,
                                   std::unique_ptr<VolumeFile>& out, EntryStatus& status) {
  const ChangeMade change_made{*this};
  int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (create ? O_CREAT : 0);
  int fd = ::openat(Of(at.folder).fd(), at.name.c_str(), flags, 0666);
  if (fd < 0) return Errno(create ? kCreate : kOpen);
  auto file = std::make_unique<PosixFile>(fd);
  // Checked on the open file, so a name swapped since the look cannot be written either.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return VolumeError::Of(EINVAL, kOpen);
  // Exclusive, as far as the host allows: another program that locks the file keeps it.
  if (!create && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return VolumeError::Of(EBUSY, kLock);
  if (truncate && ::ftruncate(fd, 0) != 0) return Errno(kWrite);
  if (truncate && ::fstat(fd, &st) != 0) return Errno(kLook);
  Fill(st, status);
  out = std::move(file);
  return {};
}

void PosixVolume::SweepOnce(const FolderRef& folder) {
  const int folder_fd = Of(folder).fd();
  dev_t dev = 0;
  ino_t ino = 0;
  if (!Of(folder).Identity(dev, ino)) return;
  {
    std::lock_guard<std::mutex> lock(swept_mutex_);
    if (!swept_folders_.emplace(dev, ino).second) return;
  }
  const ChangeMade change_made{*this};
  FileDescriptor fd(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return;
  std::vector<std::string> unprovable = RemoveStrayCopyTemporaries(fd.get());
  if (unprovable.empty()) return;
  // A file that may be a killed copy's is told of, never taken on a guess.
  NoticeText text;
  text.Words(sjis::Cp932(
      "消しません (中断されたコピーの残りか、このファイルシステムでは確かめられません): "));
  for (std::size_t i = 0; i < unprovable.size(); ++i) {
    if (i > 0) text.Words(", ");
    const std::string path = Join(folder->shown(), unprovable[i]);
    text.Path(path, HostPathForText(path));
  }
  Notice(NoticeKind::kInfo, text);
}

VolumeError PosixVolume::CreateTemporary(const FolderRef& folder,
                                         std::unique_ptr<VolumeTemporary>& out) {
  SweepOnce(folder);
  auto temporary = std::make_unique<PosixTemporary>(folder);
  const bool created = temporary->file.Create(Of(folder).fd(), options_.nameless_temporaries, 0600);
  // A nameless temporary changes no folder's names until it is published.
  if (!created || temporary->file.named()) own_changes_.fetch_add(1, std::memory_order_release);
  if (!created) return Errno(kCreate, ErrorSide::kDestination);
  out = std::move(temporary);
  return {};
}

VolumeError PosixVolume::Read(VolumeFile& from, char* buffer, std::size_t max, std::size_t& moved) {
  for (;;) {
    ssize_t n = ::read(FdOf(from), buffer, max);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errno(kRead, ErrorSide::kSource);
    moved = static_cast<std::size_t>(n);
    return {};
  }
}

VolumeError PosixVolume::Write(VolumeFile& to, const char* data, std::size_t size) {
  for (std::size_t written = 0; written < size;) {
    ssize_t n = ::write(FdOf(to), data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errno(kWrite, ErrorSide::kDestination);
    if (n == 0) return VolumeError::Of(EIO, kWrite, ErrorSide::kDestination);
    written += static_cast<std::size_t>(n);
  }
  return {};
}

VolumeError PosixVolume::CopyRange(VolumeFile& from, VolumeFile& to, std::size_t max,
                                   std::size_t& moved) {
  if (FdOf(from) < 0 || FdOf(to) < 0) return VolumeError::Of(ENOTSUP, kWrite);
  for (;;) {
    ssize_t n = ::copy_file_range(FdOf(from), nullptr, FdOf(to), nullptr, max, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                  errno == EBADF)) {
      return VolumeError::Of(ENOTSUP, kWrite);  // not between these files: read and write
    }
    if (n < 0) {
      const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EROFS;
      return Errno(kWrite, full ? ErrorSide::kDestination : ErrorSide::kNone);
    }
    moved = static_cast<std::size_t>(n);
    return {};
  }
}

VolumeError PosixVolume::Status(VolumeFile& file, EntryStatus& out) {
  struct stat st {};
  if (::fstat(FdOf(file), &st) != 0) return Errno(kLook);
  Fill(st, out);
  return {};
}

VolumeError PosixVolume::SetAttributes(VolumeFile& file, int attr, const std::string& record,
                                       std::uint32_t mode, bool& lost) {
  const int fd = FdOf(file);
  // The stored bits first: without write bits an owner may no longer change them.
  if (auto error = Store(fd, "", record, lost)) return error;
  mode_t bits = mode & 0777;
  if (attr & kAttrReadOnly) {
    bits &= ~0222;
  } else {
    bits |= S_IWUSR;
  }
  if (::fchmod(fd, bits) != 0) return Errno(kSetAttributes, ErrorSide::kDestination);
  return {};
}

VolumeError PosixVolume::SetAttributesAt(const VolumeTarget& at, int attr,
                                         const std::string& record, bool& lost) {
  // The entry opened without following a link: the calls that take a path then act on the
  // file that is open, whatever the name names by now.
  FileDescriptor opened(
      ::openat(Of(at.folder).fd(), at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (opened.get() < 0 || ::fstat(opened.get(), &st) != 0 || S_ISLNK(st.st_mode)) {
    return VolumeError::Of(ENOENT, kSetAttributes);
  }
  const std::string host = ProcPath(opened.get());
  // A folder keeps read-only in the stored bits only; its mode says who may add files.
  if (S_ISDIR(st.st_mode)) return Store(-1, host, record, lost);
  mode_t mode = st.st_mode & 07777;
  if (attr & kAttrReadOnly) {
    if (auto error = Store(-1, host, record, lost)) return error;
    if ((mode & 0222) != 0 && ::chmod(host.c_str(), mode & ~0222) != 0) {
      return Errno(kSetAttributes);
    }
    return {};
  }
  bool added_write = false;
  if ((mode & 0222) == 0) {
    if (::chmod(host.c_str(), mode | S_IWUSR) != 0) return Errno(kSetAttributes);
    added_write = true;
  }
  if (auto error = Store(-1, host, record, lost)) {
    if (added_write) ::chmod(host.c_str(), mode);  // leave the file as it was
    return error;
  }
  return {};
}

VolumeError PosixVolume::SetTime(VolumeFile& file, std::int64_t mtime_ns) {
  struct timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(mtime_ns / 1000000000), static_cast<long>(mtime_ns % 1000000000)}};
  if (times[1].tv_nsec < 0) {
    times[1].tv_nsec += 1000000000;
    times[1].tv_sec -= 1;
  }
  if (::futimens(FdOf(file), times) != 0) return Errno(kSetTime);
  return {};
}

void PosixVolume::KeepOwner(VolumeFile& file, std::uint32_t owner, std::uint32_t group) {
  if (::geteuid() != 0) return;
  int kept = ::fchown(FdOf(file), owner, group);
  (void)kept;  // when it cannot be kept, the copy is still whole
}

VolumeError PosixVolume::Flush(VolumeFile& file) {
  if (!FlushToDisk(FdOf(file))) return Errno(kFlush);
  return {};
}

VolumeError PosixVolume::FlushFolder(const FolderRef& folder) {
  if (!FlushFolderAt(Of(folder).fd())) return Errno(kFlush);
  return {};
}

// One flush of the whole file system: one wait for its journal costs what a flush of a single
// file does, and it reports write-back failures of any file on it since the last one.
VolumeError PosixVolume::FlushAll(const FolderRef& folder) {
  FileDescriptor fd(::openat(Of(folder).fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::syncfs(fd.get()) != 0) return Errno(kFlush);
  return {};
}

VolumeError PosixVolume::Publish(std::unique_ptr<VolumeTemporary> temporary,
                                 const std::string& name, bool replacing) {
  const ChangeMade change_made{*this};
  auto& file = dynamic_cast<PosixTemporary&>(*temporary);
  // A rename replaces whatever has the name by then, a link planted meanwhile included, and
  // never writes through it.
  if (!file.file.Publish(name, replacing)) return Errno(kPublish, ErrorSide::kDestination);
  return {};
}

VolumeError PosixVolume::Rename(const FolderRef& from, const std::string& name, const FolderRef& to,
                                const std::string& new_name) {
  const ChangeMade change_made{*this};
  if (::renameat(Of(from).fd(), name.c_str(), Of(to).fd(), new_name.c_str()) != 0) {
    return Errno(kRename);
  }
  return {};
}

VolumeError PosixVolume::Delete(const FolderRef& folder, const std::string& name,
                                const EntryStatus* expected) {
  const ChangeMade change_made{*this};
  const int dir_fd = Of(folder).fd();
  if (expected) {
    // The entry as it is now, not what a link there points to: a link put in its place is not
    // the file expected either.
    struct stat now {};
    EntryStatus status;
    if (::fstatat(dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      return VolumeError::Of(ESTALE, kDelete);
    }
    Fill(now, status);
    if (status.device != expected->device || status.inode != expected->inode ||
        status.size != expected->size || status.mtime_ns != expected->mtime_ns) {
      return VolumeError::Of(ESTALE, kDelete);
    }
  }
  if (::unlinkat(dir_fd, name.c_str(), 0) != 0) return Errno(kDelete);
  return {};
}

VolumeError PosixVolume::MakeFolder(const FolderRef& folder, const std::string& name) {
  const ChangeMade change_made{*this};
  if (::mkdirat(Of(folder).fd(), name.c_str(), 0777) != 0) return Errno(kMakeFolder);
  return {};
}

VolumeError PosixVolume::RemoveFolder(const FolderRef& folder, const std::string& name) {
  const ChangeMade change_made{*this};
  if (::unlinkat(Of(folder).fd(), name.c_str(), AT_REMOVEDIR) != 0) {
    int error = errno == EEXIST ? ENOTEMPTY : errno;
    return VolumeError::Of(error, kRemoveFolder);
  }
  return {};
}

VolumeError PosixVolume::Keep(const FolderRef& folder, const std::string& name, KeepHow how,
                              KeptFile& out, std::string& why,
                              const std::function<void(const KeptFile&)>& before) {
  const ChangeMade change_made{*this};
  const int dir_fd = Of(folder).fd();
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    why = ErrorWords(errno);
    return Errno(kKeep);
  }
  std::lock_guard<std::mutex> lock(trash_mutex_);
  errno = 0;
  auto entry = trash_.Put(
      Shown(folder, name), st, how == KeepHow::kLink ? TrashHow::kLink : TrashHow::kMove, why,
      [&](const TrashEntry& at) {
        if (before) before({at.folder, at.name});
      },
      dir_fd, name.c_str());
  if (!entry) return Errno(kKeep);
  out = {entry->folder, entry->name};
  return {};
}

bool PosixVolume::TakeBack(const KeptFile& kept, KeepHow how, const FolderRef& folder,
                           const std::string& name) {
  const ChangeMade change_made{*this};
  std::lock_guard<std::mutex> lock(trash_mutex_);
  return trash_.TakeBack({kept.folder, kept.name},
                         how == KeepHow::kLink ? TrashHow::kLink : TrashHow::kMove,
                         Shown(folder, name));
}

std::string PosixVolume::Shown(const FolderRef& folder, const std::string& name) const {
  return name == "." ? folder->shown() : Join(folder->shown(), name);
}

std::unique_ptr<HostVolume> MakeHostVolume(const DriveEntry& drive) {
  return std::make_unique<PosixVolume>(drive);
}

}  // namespace sumbra::platform
