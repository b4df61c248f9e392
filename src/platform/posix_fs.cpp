// The small operations of the POSIX backend (attributes, delete, folders, the current folder,
// an open file's date) and the failure record every operation leaves.
#include "platform/posix_fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/cause_words.h"
#include "platform/copy_temporaries.h"
#include "platform/packed_time.h"
#include "platform/posix_fs_impl.h"
#include "platform/replacement_file.h"
#include "platform/sjis.h"

namespace sumbra::platform {

std::string ErrorWords(int error) {
  const char* words = ::strerrordesc_np(error);  // never translated: the text stays CP932-safe
  return words ? words : "error " + std::to_string(error);
}

bool PosixFs::Impl::Flush(int fd) {
  if (faults.fail_flushes) {
    errno = EIO;
    return false;
  }
  return FlushToDisk(fd);
}

bool PosixFs::Impl::FlushFileSystem(int fd) {
  if (faults.fail_flushes) {
    errno = EIO;
    return false;
  }
  return ::syncfs(fd) == 0;
}

bool PosixFs::Impl::Fail(int error, const std::string& step, const std::string& reason) {
  CallFailure::Current() = {error, step, "cannot " + step + ": " + reason, "", ErrorSide::kNone};
  return false;
}

bool PosixFs::Impl::FailOn(ErrorSide side, int error, const std::string& step,
                           const std::string& reason, const char* user_words) {
  Fail(error, step, reason);
  DosError& failure = CallFailure::Current();
  failure.side = side;
  if (user_words) failure.words = sjis::Cp932(user_words);
  return false;
}

bool PosixFs::Impl::FailOnWithErrno(ErrorSide side, const std::string& step,
                                    const std::string& what) {
  int error = errno;
  return FailOn(side, error, step, what + ErrorWords(error));
}

bool PosixFs::Impl::OnSide(ErrorSide side) {
  CallFailure::Current().side = side;
  return false;
}

bool PosixFs::Impl::FailWithErrno(const std::string& step) {
  int error = errno;
  return Fail(error, step, ErrorWords(error));
}

std::vector<std::string> PosixFs::Impl::SweepOnce(int folder_fd) {
  struct stat st {};
  if (::fstat(folder_fd, &st) != 0 || swept_folders.count({st.st_dev, st.st_ino}) != 0) return {};
  FileDescriptor fd(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  swept_folders.emplace(st.st_dev, st.st_ino);
  return RemoveStrayCopyTemporaries(fd.get());
}

bool PosixFs::Impl::StoreAttributes(const PosixFs& owner, int fd, const std::string& path,
                                    const DosPath& dos, const struct stat& st, bool dot_name,
                                    int attr, const std::string& value, const std::string& step) {
  int rc = fd >= 0 ? ::fsetxattr(fd, kDosAttribXattr, value.data(), value.size(), 0)
                   : ::setxattr(path.c_str(), kDosAttribXattr, value.data(), value.size(), 0);
  if (rc == 0) return true;
  int error = errno;
  if (error != ENOTSUP) return Fail(error, step, ErrorWords(error));
  // A file system that keeps no attributes (a network mount over SFTP, say) still takes the
  // file: refusing it would leave the user nothing, and the bits are then what the host shows.
  const int wanted = attr & (kAttrHidden | kAttrSystem | kAttrArchive);
  if (wanted == DefaultStoredBits(st, dot_name)) return true;
  struct stat here {};
  if ((fd >= 0 ? ::fstat(fd, &here) : ::stat(path.c_str(), &here)) != 0) return true;
  if (attributeless_told.insert(here.st_dev).second) {
    owner.Notice(
        NoticeKind::kInfo,
        NoticeText().Words(sjis::Cp932("このドライブには属性を保存できません: ") + dos.Text() +
                           sjis::Cp932(" (読み取り専用はファイルのモードのとおり、隠し・システム・"
                                       "アーカイブはこのファイルシステムの示すとおりになります)")));
  }
  return true;
}

std::optional<TrashEntry> PosixFs::Impl::KeepInTrash(const std::string& host, const struct stat& st,
                                                     TrashHow how, const std::string& step,
                                                     RunStep* journaled, int dir_fd,
                                                     const char* name) {
  std::string why;
  bool told = false;
  std::optional<TrashEntry> entry = trash.Put(
      host, st, how, why,
      [&](const TrashEntry& at) {
        if (!journaled) return;
        journaled->trash = at;
        Journal(*journaled);
        told = true;
      },
      dir_fd, name);
  if (!entry && told) Journal(RunStep::Of(RunStep::Kind::kWithdrawn, host));
  if (!entry) {
    int error = errno != 0 ? errno : EIO;
    FailOn(ErrorSide::kNone, error, step, why, cause::kCannotKeep);
  }
  return entry;
}

void PosixFs::KeepOldFiles(bool keep) { impl_->keep_old = keep; }

void PosixFs::BeginJournal(const std::string& title) {
  impl_->journal = std::make_unique<RunJournal>(title);
  impl_->copied_for_move.clear();
  impl_->journal_failure_told = false;
  impl_->journal_failed = [this] {
    const std::string folder = RunsFolder();
    Notice(NoticeKind::kInfo,
           NoticeText()
               .Words(sjis::Cp932("実行の記録を書けないので、この実行は元に戻せません: "))
               .Path(folder, HostPathForText(folder)));
  };
}

void PosixFs::EndJournal() {
  impl_->journal.reset();
  impl_->copied_for_move.clear();
}

void PosixFs::FailWritesAfterForTesting(long long bytes) {
  impl_->faults.fail_writes_after = bytes;
}

void PosixFs::UseNamedTemporaryFilesForTesting(bool named) {
  impl_->faults.named_temporary_files = named;
}

void PosixFs::FailFlushesForTesting(bool fail) { impl_->faults.fail_flushes = fail; }

void PosixFs::BetweenStepsForTesting(std::function<void(std::string_view point)> hook) {
  impl_->faults.between_steps = std::move(hook);
}

namespace {

// What a name of an open folder is, opened without following a link there, for the calls that
// take a path: its descriptor's own path then names that file, whatever the name names by now.
struct OpenedTarget {
  FileDescriptor fd{-1};
  std::string path;
  explicit OpenedTarget(const BeneathTarget& at)
      : fd(::openat(at.folder.fd->get(), at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)),
        path(fd.get() >= 0 ? ProcPath(fd.get()) : "") {}
  // Open, and still what st says it was (no link put in its place meanwhile).
  bool Is(const struct stat& st) const {
    struct stat now {};
    return fd.get() >= 0 && ::fstat(fd.get(), &now) == 0 && !S_ISLNK(now.st_mode) &&
           now.st_dev == st.st_dev && now.st_ino == st.st_ino;
  }
};

}  // namespace

int PosixFs::FileGetAttr(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "read the attributes of " + std::string(path);
  auto file = impl_->LocateExisting(path, step, "");
  if (!file) return -1;
  return impl_->AttributesOf(file->target, file->st, impl_->LeafIsDotName(*file));
}

bool PosixFs::FileSetAttr(std::string_view path, int attr, DosError* error) {
  CallFailure failure(error);
  std::string step = "set the attributes of " + std::string(path);
  auto file = impl_->LocateExisting(path, step, "");
  if (!file) return false;
  const struct stat& st = file->st;
  OpenedTarget opened(file->target);
  if (!opened.Is(st)) return impl_->Fail(ENOENT, step, "it changed while it was looked at");
  const std::string& host = opened.path;
  bool dot_name = impl_->LeafIsDotName(*file);
  int stored = attr & kStoredAttrBits;
  // In the form the file has: a file server's record keeps the creation time it shows.
  const std::string value = UpdatedDosAttrib(ReadStoredValue(host).bytes, stored);
  if (S_ISDIR(st.st_mode)) {
    // A folder keeps read-only in the stored bits only; its mode says who may add files.
    return impl_->StoreAttributes(*this, -1, host, file->dos, st, dot_name, stored, value, step);
  }
  mode_t mode = st.st_mode & 07777;
  if (stored & kAttrReadOnly) {
    // The stored bits first: without write bits an owner may no longer change them.
    if (!impl_->StoreAttributes(*this, -1, host, file->dos, st, dot_name, stored, value, step)) {
      return false;
    }
    if ((mode & 0222) != 0 && ::chmod(host.c_str(), mode & ~0222) != 0) {
      return impl_->FailWithErrno(step);
    }
    return true;
  }
  bool added_write = false;
  if ((mode & 0222) == 0) {
    if (::chmod(host.c_str(), mode | S_IWUSR) != 0) {
      return impl_->FailWithErrno(step);
    }
    added_write = true;
  }
  if (!impl_->StoreAttributes(*this, -1, host, file->dos, st, dot_name, stored, value, step)) {
    if (added_write) ::chmod(host.c_str(), mode);  // leave the file as it was
    return false;
  }
  return true;
}

// One flush of the whole file system: the copies of a folder all live on the folder's file
// system, and one wait for its journal costs what a flush of a single file does, where a flush
// per file waits once per file. It reports write-back failures of any file on it since the
// last one, so a failure here is never taken for a success.
bool PosixFs::FlushCopies(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "flush the copies in " + std::string(path);
  auto folder = impl_->LocateExisting(path, step, "");
  if (!folder) return impl_->OnSide(ErrorSide::kDestination);
  FileDescriptor fd(::openat(folder->target.folder.fd->get(), folder->target.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || !impl_->FlushFileSystem(fd.get())) {
    return impl_->FailOnWithErrno(ErrorSide::kDestination, step, "cannot flush the copies: ");
  }
  return true;
}

bool PosixFs::CopyStillStands(std::string_view path, const FileStamp& copy, DosError* error) {
  CallFailure failure(error);
  std::string step = "check the copy " + std::string(path);
  // The entry itself, as DeleteFile compares a source: a link put in the copy's place is not
  // the copy either. A copy that is gone is one that changed.
  auto located = impl_->Locate(path, step, "");
  struct stat now {};
  if (!located || ::lstat(located->host.c_str(), &now) != 0 || StampOf(now) != copy) {
    return impl_->FailOn(ErrorSide::kDestination, ESTALE, step,
                         "the copy changed before its source was deleted");
  }
  return true;
}

bool PosixFs::DeleteFile(std::string_view path, const FileStamp* expected, DosError* error) {
  CallFailure failure(error);
  std::string step = "delete " + std::string(path);
  // A link to nothing has no attributes to refuse it by: the link itself goes.
  auto located = impl_->LocateExisting(path, step, "", Impl::Dangling::kExists);
  if (!located) return false;
  if (located->dos.IsRoot()) return impl_->Fail(EISDIR, step, "it is a folder");
  // The check and the removal both act on the folder the look-up opened: a folder on the way
  // swapped meanwhile can redirect neither.
  const int dir_fd = located->dir.fd->get();
  const char* name = located->name.c_str();
  if (expected) {
    // The file as it is now, not what a link there points to: a link put in its place is
    // not the file that was copied either.
    struct stat now {};
    if (::fstatat(dir_fd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || StampOf(now) != *expected) {
      return impl_->FailOn(ErrorSide::kSource, ESTALE, step, "it changed after it was copied",
                           cause::kChangedAfterCopy);
    }
  }
  if (!located->dangling) {
    const struct stat& st = located->st;
    if (S_ISDIR(st.st_mode)) return impl_->Fail(EISDIR, step, "it is a folder");
    if (impl_->AttributesOf(located->target, st, impl_->LeafIsDotName(*located)) & kAttrReadOnly) {
      return impl_->FailOn(ErrorSide::kNone, EACCES, step, "read-only file", cause::kReadOnly);
    }
  }
  if (impl_->keep_old && !expected) {
    struct stat own {};
    if (located->leaf_lstat) {
      own = *located->leaf_lstat;
    } else if (::fstatat(dir_fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
      return impl_->FailWithErrno(step);
    }
    RunStep deleted = RunStep::Of(RunStep::Kind::kDeleted, located->host);
    deleted.stamp = StampOf(own);
    impl_->faults.Between("checked");
    return impl_->KeepInTrash(located->host, own, TrashHow::kMove, step, &deleted, dir_fd, name)
        .has_value();
  }
  // What the move's undo gives back to the source, read while it is still there.
  struct stat source_st {};
  char attrib[256];
  ssize_t attrib_size = -1;
  if (impl_->journal && expected && ::fstatat(dir_fd, name, &source_st, AT_SYMLINK_NOFOLLOW) == 0) {
    attrib_size = ::getxattr(located->host.c_str(), kDosAttribXattr, attrib, sizeof attrib);
  }
  impl_->faults.Between("checked");
  if (::unlinkat(dir_fd, name, 0) != 0) {
    return impl_->FailWithErrno(step);
  }
  if (expected) {
    auto copy = impl_->copied_for_move.find({expected->device, expected->inode});
    if (copy != impl_->copied_for_move.end()) {
      RunStep moved = copy->second;
      moved.kind = RunStep::Kind::kMoved;
      moved.to = moved.path;
      moved.path = located->host;
      moved.mode = source_st.st_mode & 07777;
      if (attrib_size > 0) moved.attrib.assign(attrib, static_cast<std::size_t>(attrib_size));
      impl_->copied_for_move.erase(copy);
      impl_->Journal(moved);
      return true;
    }
  }
  impl_->Journal(RunStep::Of(RunStep::Kind::kDeletedUnkept, located->host));
  return true;
}

bool PosixFs::CreateDir(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "create the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) {
    if (CallFailure::Current().code == ENOENT) impl_->Fail(ENOENT, step, "parent folder missing");
    if (CallFailure::Current().code == ENOTUNIQ) CallFailure::Current().code = EEXIST;
    return false;
  }
  if (located->exists) return impl_->Fail(EEXIST, step, "the name exists");
  if (!located->representable) return impl_->Fail(EILSEQ, step, "the name has no host form");
  if (::mkdirat(located->dir.fd->get(), located->name.c_str(), 0777) != 0) {
    return impl_->FailWithErrno(step);
  }
  impl_->Journal(RunStep::Of(RunStep::Kind::kMadeFolder, located->host));
  return true;
}

bool PosixFs::RemoveDir(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "remove the folder " + std::string(path);
  auto located = impl_->LocateExisting(path, step, "", Impl::Dangling::kExists);
  if (!located) return false;
  if (located->dos.IsRoot()) return impl_->Fail(EBUSY, step, "it is a drive's root");
  const struct stat& st = located->st;
  const int dir_fd = located->dir.fd->get();
  const char* name = located->name.c_str();
  struct stat link {};
  if (::fstatat(dir_fd, name, &link, AT_SYMLINK_NOFOLLOW) != 0) {
    return impl_->Fail(ENOTDIR, step, "not a folder");
  }
  if (S_ISLNK(link.st_mode)) {
    // Whether the link is one to a folder is all that is asked of where it leads, also out of
    // the drive: the link goes, and nothing it leads to is touched.
    struct stat through {};
    if (::fstatat(dir_fd, name, &through, 0) != 0 || !S_ISDIR(through.st_mode)) {
      return impl_->Fail(ENOTDIR, step, "not a folder");
    }
    // A link to a folder goes as a link; what it points to is not touched.
    if (::unlinkat(dir_fd, name, 0) != 0) {
      return impl_->FailWithErrno(step);
    }
    return true;
  }
  if (located->dangling || !S_ISDIR(st.st_mode)) return impl_->Fail(ENOTDIR, step, "not a folder");
  if (impl_->AttributesOf(located->target, st, false) & kAttrReadOnly) {
    return impl_->Fail(EACCES, step, "read-only folder");
  }
  auto current = impl_->LocateExisting(impl_->current.Text(), step, "");
  if (current && current->st.st_dev == st.st_dev && current->st.st_ino == st.st_ino) {
    return impl_->Fail(EBUSY, step, "it is the current folder");
  }
  if (::unlinkat(dir_fd, name, AT_REMOVEDIR) != 0) {
    int error = errno;
    if (error == ENOTEMPTY || error == EEXIST) {
      return impl_->Fail(ENOTEMPTY, step, "the folder is not empty");
    }
    return impl_->Fail(error, step, ErrorWords(error));
  }
  impl_->Journal(RunStep::Of(RunStep::Kind::kRemovedFolder, located->host));
  return true;
}

bool PosixFs::SetCurrentDir(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "change to " + std::string(path);
  auto folder = impl_->LocateExisting(path, step, "");
  if (!folder) return false;
  if (!S_ISDIR(folder->st.st_mode)) return impl_->Fail(ENOTDIR, step, "not a folder");
  impl_->current = folder->dos;
  return true;
}

std::string PosixFs::GetCurrentDir() const { return impl_->current.Text(); }

int PosixFs::FileOpenWrite(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "open " + std::string(path) + " for writing";
  auto file = impl_->LocateExisting(path, step, "");
  if (!file) return -1;
  struct stat st = file->st;
  if (S_ISDIR(st.st_mode)) {
    impl_->Fail(EISDIR, step, "it is a folder");
    return -1;
  }
  if (impl_->AttributesOf(file->target, st, impl_->LeafIsDotName(*file)) & kAttrReadOnly) {
    impl_->Fail(EACCES, step, "read-only file");
    return -1;
  }
  int fd = ::openat(file->target.folder.fd->get(), file->target.name.c_str(),
                    O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    int error = errno;
    impl_->Fail(error, step, ErrorWords(error));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    impl_->Fail(EINVAL, step, "not a file");
    return -1;
  }
  // Exclusive, as far as the host allows: another program that locks the file keeps it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    impl_->Fail(EBUSY, step, "the file is in use");
    return -1;
  }
  impl_->open_files[fd] = file->host;
  return fd;
}

int PosixFs::FileCreate(std::string_view path, DosError* error) {
  CallFailure failure(error);
  std::string step = "create " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  if (located->dos.IsRoot()) {
    impl_->Fail(EISDIR, step, "it is a folder");
    return -1;
  }
  if (!located->exists && !located->representable) {
    impl_->Fail(EILSEQ, step, "the name has no host form");
    return -1;
  }
  // A link there is followed beneath the drive; one to nothing creates what it names.
  BeneathTarget at{located->dir, located->name};
  struct stat st {};
  bool is_there = false;
  if (located->exists && located->leaf_lstat && S_ISLNK(located->leaf_lstat->st_mode)) {
    int error = located->drive->FollowLink(located->dir, located->name, at);
    if (error != 0) {
      impl_->FailOpening(error, step, "it");
      return -1;
    }
    is_there = ::fstatat(at.folder.fd->get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  } else if (located->exists && located->leaf_lstat) {
    st = *located->leaf_lstat;
    is_there = true;
  }
  if (is_there) {
    // Emptying is a write: refused where a write is, and never done to what is not a file
    // (a FIFO would block, a device would be written to).
    if (S_ISDIR(st.st_mode)) {
      impl_->Fail(EISDIR, step, "it is a folder");
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      impl_->Fail(EINVAL, step, "not a file");
      return -1;
    }
    if (impl_->AttributesOf(at, st, impl_->LeafIsDotName(*located)) & kAttrReadOnly) {
      impl_->Fail(EACCES, step, "read-only file");
      return -1;
    }
  }
  int fd = ::openat(at.folder.fd->get(), at.name.c_str(),
                    O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0) {
    int error = errno;
    impl_->Fail(error, step, ErrorWords(error));
    return -1;
  }
  // Checked on the open file, so a name swapped since the look cannot be emptied either.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    impl_->Fail(EINVAL, step, "not a file");
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    int error = errno;
    ::close(fd);
    impl_->Fail(error, step, ErrorWords(error));
    return -1;
  }
  impl_->open_files[fd] = located->host;
  return fd;
}

bool PosixFs::FileSetDate(int handle, std::int32_t packed, DosError* error) {
  CallFailure failure(error);
  std::string step = "set the date of an open file";
  auto parts = packed_time::Unpack(packed);
  auto again = packed_time::Pack(parts);
  if (!again || *again != packed) return impl_->Fail(EINVAL, step, "not a valid packed date");
  struct timespec times[2] = {{0, UTIME_OMIT},
                              {static_cast<time_t>(packed_time::ToHostTime(packed)), 0}};
  struct stat before {};
  const bool known = ::fstat(handle, &before) == 0;
  if (::futimens(handle, times) != 0) {
    return impl_->FailWithErrno(step);
  }
  struct stat after {};
  auto path = impl_->open_files.find(handle);
  if (known && path != impl_->open_files.end() && ::fstat(handle, &after) == 0) {
    RunStep dated = RunStep::Of(RunStep::Kind::kDated, path->second);
    dated.stamp = StampOf(after);
    dated.old_mtime_ns = StampOf(before).mtime_ns;
    impl_->Journal(dated);
  }
  return true;
}

void PosixFs::FileClose(int handle) {
  impl_->open_files.erase(handle);
  if (handle >= 0) ::close(handle);
}

}  // namespace sumbra::platform
