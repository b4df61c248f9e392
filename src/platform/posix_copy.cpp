// The crash-safe copy of the POSIX backend: the Windows refusals first, then the content into
// a replacement file beside the destination, checked against a source that changed meanwhile,
// and published under the destination's name only when it is whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cause_words.h"
#include "platform/posix_fs_impl.h"
#include "platform/posix_paths.h"
#include "platform/replacement_file.h"
#include "platform/sjis.h"

namespace sumbra::platform {
namespace {

constexpr std::size_t kCopyChunk = 8u << 20;  // progress is reported between chunks
constexpr std::size_t kFallbackBuffer = 1u << 20;

// The notice for the temporaries a sweep of the host folder left because nothing there can
// tell whether they are leftovers.
NoticeText UnprovableTemporariesText(const std::string& folder,
                                     const std::vector<std::string>& names) {
  NoticeText text;
  text.Words(sjis::Cp932(
      "消しません (中断されたコピーの残りか、このファイルシステムでは確かめられません): "));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text.Words(", ");
    text.Path(Join(folder, names[i]), HostPathForText(Join(folder, names[i])));
  }
  return text;
}

}  // namespace

std::optional<std::size_t> FaultPlan::ChunkWithin(std::uint64_t copied, std::uint64_t total,
                                                  std::size_t chunk) const {
  if (fail_writes_after < 0) return chunk;
  auto limit = static_cast<std::uint64_t>(fail_writes_after);
  if (copied >= limit) {
    if (copied >= total) return 0;
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(chunk, limit - copied));
}

bool PosixFs::CopyFile(std::string_view source, std::string_view destination,
                       const CopyProgress& progress, CopyDurability durability,
                       FileStamp* copied_source, FileStamp* copy, DosError* error) {
  CallFailure failure(error);
  using enum ErrorSide;
  std::string step = "copy " + std::string(source) + " to " + std::string(destination);
  auto from = impl_->Locate(source, step, "source ");
  if (!from) {
    // A path refused for its text (too long, say) is no fault of the file it names, and is
    // told as for any copy; a source that is not there is the source's failure.
    return ParseDosPath(source, impl_->current).ok ? impl_->OnSide(kSource) : false;
  }
  auto to = impl_->Locate(destination, step, "destination ");
  if (!to) {
    // A new file whose folder is not there fails for the folder, as Windows tells it: the
    // file was never meant to be found.
    if (CallFailure::Current().code == ENOENT) CallFailure::Current().code = ENOTDIR;
    return impl_->OnSide(kDestination);
  }

  auto source_file = impl_->ExistingOf(*from, step, "source ");
  if (!source_file) return impl_->OnSide(kSource);
  struct stat src_st = source_file->st;
  if (S_ISDIR(src_st.st_mode))
    return impl_->FailOn(kSource, EISDIR, step, "the source is a folder");
  if (!S_ISREG(src_st.st_mode)) {
    return impl_->FailOn(kSource, EINVAL, step, "the source is not a file");
  }
  if (to->dos.IsRoot()) {
    return impl_->FailOn(kDestination, EISDIR, step, "the destination is a folder");
  }

  // The destination name itself is what gets replaced: a link there is refused rather than
  // written through, since whoever placed it chose where the bytes would land.
  bool replacing = false;
  struct stat dst_st {};
  if (to->exists) {
    if (to->leaf_lstat) {
      dst_st = *to->leaf_lstat;
    } else if (::fstatat(to->dir.fd->get(), to->name.c_str(), &dst_st, AT_SYMLINK_NOFOLLOW) != 0) {
      return impl_->FailOnWithErrno(kDestination, step);
    }
    if (S_ISLNK(dst_st.st_mode)) {
      // Only which of two refusals to give hangs on where the link leads, so the host may
      // follow it to tell, wherever it leads: nothing is written through it.
      struct stat through {};
      if (::fstatat(to->dir.fd->get(), to->name.c_str(), &through, 0) == 0 &&
          through.st_dev == src_st.st_dev && through.st_ino == src_st.st_ino) {
        return impl_->FailOn(kNone, EINVAL, step, "source and destination are the same file",
                             cause::kSameFile);
      }
      return impl_->FailOn(kDestination, ELOOP, step, "the destination is a symbolic link",
                           cause::kDestinationLink);
    }
    if (S_ISDIR(dst_st.st_mode)) {
      return impl_->FailOn(kDestination, EISDIR, step, "the destination is a folder");
    }
    if (!S_ISREG(dst_st.st_mode)) {
      return impl_->FailOn(kDestination, EINVAL, step, "the destination is not a file");
    }
    replacing = true;
  } else if (!to->representable) {
    return impl_->FailOn(kDestination, EILSEQ, step, "the destination name has no host form");
  }
  const int target_folder = to->dir.fd->get();
  const BeneathTarget target{to->dir, to->name};
  const std::string& target_host = to->host;

  FileDescriptor in(::openat(source_file->target.folder.fd->get(), source_file->target.name.c_str(),
                             O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (in.get() < 0) return impl_->FailOnWithErrno(kSource, step, "cannot open the source: ");
  if (::fstat(in.get(), &src_st) != 0 || !S_ISREG(src_st.st_mode)) {
    return impl_->FailOn(kSource, EINVAL, step, "the source is not a file");
  }
  if (replacing && dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino) {
    return impl_->FailOn(kNone, EINVAL, step, "source and destination are the same file",
                         cause::kSameFile);
  }

  int src_attr = impl_->AttributesOf(source_file->target, src_st, impl_->LeafIsDotName(*from));
  StoredValue replaced;  // what the file the copy replaces has stored
  if (replacing) {
    replaced = ReadStoredValue(ProcPath(to->dir.fd->get()) + "/" + to->name);
    int dst_attr = DosAttributes(dst_st, replaced.attrib, IsDotName(to->dos.Leaf()));
    if (dst_attr & kAttrReadOnly) {
      return impl_->FailOn(kDestination, EACCES, step, "read-only destination", cause::kReadOnly);
    }
    if ((dst_attr & kAttrHidden) && !(src_attr & kAttrHidden)) {
      return impl_->FailOn(kDestination, EACCES, step, "hidden destination",
                           cause::kHiddenDestination);
    }
    if ((dst_attr & kAttrSystem) && !(src_attr & kAttrSystem)) {
      return impl_->FailOn(kDestination, EACCES, step, "system destination",
                           cause::kSystemDestination);
    }
  }

  // Once per folder: a file that may be a killed copy's is told of, never taken on a guess.
  std::vector<std::string> unprovable = impl_->SweepOnce(target_folder);
  if (!unprovable.empty()) {
    Notice(NoticeKind::kInfo, UnprovableTemporariesText(to->folder, unprovable));
  }
  ReplacementFile temp;
  if (!temp.Create(target_folder, !impl_->faults.named_temporary_files, 0600)) {
    return impl_->FailOnWithErrno(kDestination, step, "cannot create a temporary file: ");
  }

  const auto total = static_cast<std::uint64_t>(src_st.st_size);
  std::uint64_t copied = 0;
  bool kernel_copy = true;
  std::vector<char> buffer;
  for (;;) {
    std::optional<std::size_t> room = impl_->faults.ChunkWithin(copied, total, kCopyChunk);
    if (!room) return impl_->FailOn(kDestination, ENOSPC, step, ErrorWords(ENOSPC));
    const std::size_t chunk = *room;
    ssize_t moved = -1;
    ErrorSide failing = kNone;  // which file a failed call stands for
    if (kernel_copy) {
      moved = ::copy_file_range(in.get(), nullptr, temp.fd(), nullptr, chunk, 0);
      if (moved < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                        errno == EOPNOTSUPP || errno == EBADF)) {
        kernel_copy = false;  // not between these files: read and write from where we are
        buffer.resize(kFallbackBuffer);
        continue;
      }
      if (moved < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EROFS)) {
        failing = kDestination;
      }
    } else {
      std::size_t want = std::min(chunk, buffer.size());
      moved = ::read(in.get(), buffer.data(), want);
      failing = kSource;
      if (moved > 0) {
        for (ssize_t written = 0; written < moved;) {
          ssize_t n = ::write(temp.fd(), buffer.data() + written,
                              static_cast<std::size_t>(moved - written));
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return impl_->FailOnWithErrno(kDestination, step);
          written += n;
        }
      }
    }
    if (moved < 0) {
      if (errno == EINTR) continue;
      return impl_->FailOnWithErrno(failing, step);
    }
    if (moved == 0 && kernel_copy && copied < total) {
      // Some file systems answer the kernel copy with "nothing" instead of an error: read
      // the rest by hand rather than take that for the end of the file.
      kernel_copy = false;
      buffer.resize(kFallbackBuffer);
      continue;
    }
    if (moved == 0) break;
    copied += static_cast<std::uint64_t>(moved);
    if (progress && !progress(copied, std::max(total, copied))) {
      return impl_->FailOn(kNone, ECANCELED, step, "abandoned while it was copied");
    }
  }

  // A source written, grown or cut while it was read gives a copy that is neither the old
  // nor the new content: it must not stand in for the source, least of all in a move.
  struct stat after {};
  if (::fstat(in.get(), &after) != 0) return impl_->FailOnWithErrno(kSource, step);
  if (StampOf(after) != StampOf(src_st) || copied != total) {
    return impl_->FailOn(kSource, ESTALE, step, "the source changed while it was copied",
                         cause::kChangedWhileCopied);
  }

  // The copy's attributes are the source's read-only, hidden and system bits, and archive,
  // since it was just written.
  int dst_attr = (src_attr & (kAttrReadOnly | kAttrHidden | kAttrSystem)) | kAttrArchive;
  // The copy is a regular file as the source is, which is all the stored bits' defaults
  // depend on. It takes the place of the old file, whose creation time a file server's record
  // kept: the new record keeps it too.
  if (!impl_->StoreAttributes(*this, temp.fd(), "", to->dos, src_st, IsDotName(to->name), dst_attr,
                              ReplacingDosAttrib(replaced.bytes, dst_attr), step)) {
    return impl_->OnSide(kDestination);
  }
  mode_t mode = (replacing ? dst_st.st_mode : src_st.st_mode) & 0777;
  if (dst_attr & kAttrReadOnly) {
    mode &= ~0222;
  } else {
    mode |= S_IWUSR;
  }
  if (replacing && ::geteuid() == 0) {
    // The old destination's owner stays its owner; a new file belongs to whoever copies.
    int owner_kept = ::fchown(temp.fd(), dst_st.st_uid, dst_st.st_gid);
    (void)owner_kept;  // when it cannot be kept, the copy is still whole
  }
  struct timespec times[2] = {{0, UTIME_OMIT}, src_st.st_mtim};
  if (::fchmod(temp.fd(), mode) != 0 || ::futimens(temp.fd(), times) != 0) {
    return impl_->FailOnWithErrno(kDestination, step);
  }
  const bool durable = durability == CopyDurability::kDurable;
  // The content first, while the old destination still stands: a flush that fails leaves
  // it as it was.
  if (durable && !impl_->Flush(temp.fd())) {
    return impl_->FailOnWithErrno(kDestination, step, "cannot flush the copy: ");
  }
  // The change is journaled before the new file takes the name, so a run killed in between
  // still has it; a publish that fails withdraws it.
  // The copy as it takes the name, read from the file itself: a look-up by name after the
  // rename could already find another program's file there.
  struct stat made {};
  if (::fstat(temp.fd(), &made) != 0) return impl_->FailOnWithErrno(kDestination, step);
  const bool keeping = replacing && impl_->keep_old;
  RunStep change =
      RunStep::Of(replacing ? (keeping ? RunStep::Kind::kReplaced : RunStep::Kind::kOverwritten)
                            : RunStep::Kind::kCreated,
                  target_host);
  change.stamp = StampOf(made);
  // The old file gets its second name in the trash before the new one takes its name here,
  // so the name never stands empty and the old content is never copied.
  std::optional<TrashEntry> kept;
  if (keeping) {
    kept = impl_->KeepInTrash(target_host, dst_st, TrashHow::kLink, step, nullptr, target_folder,
                              to->name.c_str());
    if (!kept) return false;
    change.trash = kept;
  }
  impl_->Journal(change);
  // A rename replaces whatever has the name by then, a link planted meanwhile included, and
  // never writes through it.
  if (!temp.Publish(to->name, replacing)) {
    int error = errno;
    if (kept) impl_->trash.TakeBack(*kept, TrashHow::kLink, target_host);
    impl_->Journal(RunStep::Of(RunStep::Kind::kWithdrawn, target_host));
    errno = error;
    return impl_->FailOnWithErrno(kDestination, step);
  }
  if (durable) {
    // Then the name: until the folder is on disk, a power cut may still take the new entry.
    if (!FlushFolderAt(target_folder, [this](int fd) { return impl_->Flush(fd); })) {
      return impl_->FailOnWithErrno(kDestination, step, "cannot flush the destination folder: ");
    }
  }
  if (impl_->journal) {
    impl_->copied_for_move[{static_cast<std::uint64_t>(after.st_dev),
                            static_cast<std::uint64_t>(after.st_ino)}] = change;
  }
  if (copied_source) *copied_source = StampOf(after);
  if (copy) *copy = StampOf(made);
  return true;
}

}  // namespace sumbra::platform
