// The small operations of the DOS layer: attributes, delete, folders, the current folder, an
// open file's date, the flush of a move's copies, and the run's journal and kept files.
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/cause_words.h"
#include "platform/dos/dos_layer_impl.h"
#include "platform/dos_attrib.h"
#include "platform/packed_time.h"
#include "platform/posix_paths.h"
#include "platform/sjis.h"

namespace sumbra::platform {
namespace {

using Impl = DosLayer::Impl;

DosError& ErrorOf(DosError* given, DosError& scratch) {
  DosError& error = given ? *given : scratch;
  error = {};
  return error;
}

EntryStatus StatusOfStamp(const FileStamp& stamp) {
  EntryStatus status;
  status.device = stamp.device;
  status.inode = stamp.inode;
  status.size = stamp.size;
  status.mtime_ns = stamp.mtime_ns;
  return status;
}

}  // namespace

void DosLayer::KeepOldFiles(bool keep) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->keep_old = keep;
}

void DosLayer::BeginJournal(const std::string& title) {
  auto journal = std::make_unique<RunJournal>(title);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->journal = std::move(journal);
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

void DosLayer::EndJournal() {
  std::unique_ptr<RunJournal> ended;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  ended = std::move(impl_->journal);
  impl_->copied_for_move.clear();
}

int DosLayer::FileGetAttr(std::string_view path, DosError* given) {
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "read the attributes of " + std::string(path);
  auto file = impl_->LocateExisting(path, step, "", error);
  if (!file) return -1;
  return file->st.attr;
}

bool DosLayer::FileSetAttr(std::string_view path, int attr, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "set the attributes of " + std::string(path);
  auto file = impl_->LocateExisting(path, step, "", error);
  if (!file) return false;
  int stored = attr & kStoredAttrBits;
  // In the form the file has: a file server's record keeps the creation time it shows.
  const std::string value = UpdatedDosAttrib(file->st.attrib_record, stored);
  bool lost = false;
  if (VolumeError failed = file->volume->SetAttributesAt(file->target, stored, value, lost)) {
    if (failed.code == ENOENT)
      return Impl::Fail(error, ENOENT, step, "it changed while it was looked at");
    return Impl::FailVolume(error, failed, step);
  }
  if (lost) impl_->TellLostAttributes(*this, *file, file->st, Impl::LeafIsDotName(*file), stored);
  return true;
}

// One flush of the whole file system: the copies of a folder all live on the folder's file
// system, and one wait for its journal costs what a flush of a single file does, where a flush
// per file waits once per file. It reports write-back failures of any file on it since the
// last one, so a failure here is never taken for a success.
bool DosLayer::CanFlushCopies() const {
  return std::all_of(impl_->drives.begin(), impl_->drives.end(),
                     [](const auto& drive) { return drive.second.volume->FlushesAll(); });
}

bool DosLayer::FlushCopies(std::string_view path, DosError* given) {
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "flush the copies in " + std::string(path);
  auto folder = impl_->LocateExisting(path, step, "", error);
  if (!folder) return Impl::OnSide(error, ErrorSide::kDestination);
  FolderRef open = folder->target.folder;
  VolumeError failed;
  if (folder->target.name != ".") {
    failed = folder->volume->OpenChild(folder->target.folder, folder->target.name, open);
  }
  if (!failed) failed = folder->volume->FlushAll(open);
  if (failed) {
    Impl::FailVolume(error, failed, step, "cannot flush the copies: ");
    return Impl::OnSide(error, ErrorSide::kDestination);
  }
  return true;
}

bool DosLayer::CopyStillStands(std::string_view path, const FileStamp& copy, DosError* given) {
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "check the copy " + std::string(path);
  // The entry itself, as DeleteFile compares a source: a link put in the copy's place is not
  // the copy either. A copy that is gone is one that changed.
  auto located = impl_->Locate(path, step, "", error, false, /*with_attributes=*/false);
  if (!located || !located->leaf || StampOf(*located->leaf) != copy) {
    return Impl::FailOn(error, ErrorSide::kDestination, ESTALE, step,
                        "the copy changed before its source was deleted");
  }
  return true;
}

bool DosLayer::DeleteFile(std::string_view path, const FileStamp* expected, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "delete " + std::string(path);
  // A link to nothing has no attributes to refuse it by: the link itself goes.
  auto located = impl_->LocateExisting(path, step, "", error, Impl::Dangling::kExists);
  if (!located) return false;
  if (located->dos.IsRoot()) return Impl::Fail(error, EISDIR, step, "it is a folder");
  HostVolume& volume = *located->volume;
  auto changed = [&] {
    return Impl::FailOn(error, ErrorSide::kSource, ESTALE, step, "it changed after it was copied",
                        cause::kChangedAfterCopy);
  };
  // The entry as it is now, not what a link there points to: a link put in its place is not
  // the file that was copied either.
  const EntryStatus own = located->leaf ? *located->leaf : located->st;
  if (expected && StampOf(own) != *expected) return changed();
  if (!located->dangling) {
    if (located->st.kind == EntryKind::kFolder)
      return Impl::Fail(error, EISDIR, step, "it is a folder");
    if (located->st.attr & kAttrReadOnly) {
      return Impl::FailOn(error, ErrorSide::kNone, EACCES, step, "read-only file",
                          cause::kReadOnly);
    }
  }
  bool keep_old = false;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    keep_old = impl_->keep_old;
  }
  // The check and the removal both act on the folder the look-up opened: a folder on the way
  // swapped meanwhile can redirect neither.
  if (keep_old && !expected) {
    RunStep deleted = RunStep::Of(RunStep::Kind::kDeleted, located->host);
    deleted.stamp = StampOf(own);
    return impl_
        ->KeepInTrash(volume, located->dir, located->name, located->host, KeepHow::kMove, step,
                      error, &deleted)
        .has_value();
  }
  const EntryStatus expected_status = expected ? StatusOfStamp(*expected) : EntryStatus{};
  if (VolumeError failed =
          volume.Delete(located->dir, located->name, expected ? &expected_status : nullptr)) {
    if (failed.code == ESTALE) return changed();
    return Impl::FailVolume(error, failed, step);
  }
  if (expected) {
    std::optional<RunStep> moved;
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      auto copy = impl_->copied_for_move.find({expected->device, expected->inode});
      if (copy != impl_->copied_for_move.end()) {
        moved = copy->second;
        impl_->copied_for_move.erase(copy);
      }
    }
    if (moved) {
      // What the move's undo gives back to the source, as it was before it went.
      moved->kind = RunStep::Kind::kMoved;
      moved->to = moved->path;
      moved->path = located->host;
      moved->mode = own.mode;
      moved->attrib = located->st.attrib_record;
      impl_->Journal(*moved);
      return true;
    }
  }
  impl_->Journal(RunStep::Of(RunStep::Kind::kDeletedUnkept, located->host));
  return true;
}

bool DosLayer::CreateDir(std::string_view path, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "create the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "", error, false, /*with_attributes=*/false);
  if (!located) {
    if (error.code == ENOENT) Impl::Fail(error, ENOENT, step, "parent folder missing");
    if (error.code == ENOTUNIQ) error.code = EEXIST;
    return false;
  }
  if (located->exists) return Impl::Fail(error, EEXIST, step, "the name exists");
  if (!located->representable) return Impl::Fail(error, EILSEQ, step, "the name has no host form");
  if (VolumeError failed = located->volume->MakeFolder(located->dir, located->name)) {
    return Impl::FailVolume(error, failed, step);
  }
  impl_->Journal(RunStep::Of(RunStep::Kind::kMadeFolder, located->host));
  return true;
}

bool DosLayer::RemoveDir(std::string_view path, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "remove the folder " + std::string(path);
  auto located = impl_->LocateExisting(path, step, "", error, Impl::Dangling::kExists);
  if (!located) return false;
  if (located->dos.IsRoot()) return Impl::Fail(error, EBUSY, step, "it is a drive's root");
  HostVolume& volume = *located->volume;
  if (located->leaf && located->leaf->kind == EntryKind::kLink) {
    // Whether the link is one to a folder is all that is asked of where it leads, also out of
    // the drive: the link goes, and nothing it leads to is touched.
    EntryStatus through;
    if (volume.LookThrough(located->dir, located->name, through) ||
        through.kind != EntryKind::kFolder) {
      return Impl::Fail(error, ENOTDIR, step, "not a folder");
    }
    if (VolumeError failed = volume.Delete(located->dir, located->name, nullptr)) {
      return Impl::FailVolume(error, failed, step);
    }
    return true;
  }
  const EntryStatus& st = located->st;
  if (located->dangling || st.kind != EntryKind::kFolder) {
    return Impl::Fail(error, ENOTDIR, step, "not a folder");
  }
  if (st.attr & kAttrReadOnly) return Impl::Fail(error, EACCES, step, "read-only folder");
  DosError ignored;
  auto current = impl_->LocateExisting(impl_->Current().Text(), step, "", ignored);
  if (current && SameFile(current->st, st)) {
    return Impl::Fail(error, EBUSY, step, "it is the current folder");
  }
  if (VolumeError failed = volume.RemoveFolder(located->dir, located->name)) {
    if (failed.code == ENOTEMPTY)
      return Impl::Fail(error, ENOTEMPTY, step, "the folder is not empty");
    return Impl::FailVolume(error, failed, step);
  }
  impl_->Journal(RunStep::Of(RunStep::Kind::kRemovedFolder, located->host));
  return true;
}

bool DosLayer::SetCurrentDir(std::string_view path, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "change to " + std::string(path);
  auto folder = impl_->LocateExisting(path, step, "", error);
  if (!folder) return false;
  if (folder->st.kind != EntryKind::kFolder)
    return Impl::Fail(error, ENOTDIR, step, "not a folder");
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->current = folder->dos;
  return true;
}

std::string DosLayer::GetCurrentDir() const { return impl_->Current().Text(); }

int DosLayer::FileOpenWrite(std::string_view path, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "open " + std::string(path) + " for writing";
  auto file = impl_->LocateExisting(path, step, "", error);
  if (!file) return -1;
  if (file->st.kind == EntryKind::kFolder) {
    Impl::Fail(error, EISDIR, step, "it is a folder");
    return -1;
  }
  if (file->st.attr & kAttrReadOnly) {
    Impl::Fail(error, EACCES, step, "read-only file");
    return -1;
  }
  Impl::OpenFile open;
  EntryStatus status;
  if (VolumeError failed = file->volume->OpenWrite(file->target, false, false, open.file, status)) {
    if (failed.code == EINVAL) {
      Impl::Fail(error, EINVAL, step, "not a file");
    } else if (failed.code == EBUSY) {
      Impl::Fail(error, EBUSY, step, "the file is in use");
    } else {
      Impl::FailVolume(error, failed, step);
    }
    return -1;
  }
  open.volume = file->volume;
  open.host = file->host;
  return impl_->Register(std::move(open));
}

int DosLayer::FileCreate(std::string_view path, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "create " + std::string(path);
  auto located = impl_->Locate(path, step, "", error);
  if (!located) return -1;
  if (located->dos.IsRoot()) {
    Impl::Fail(error, EISDIR, step, "it is a folder");
    return -1;
  }
  if (!located->exists && !located->representable) {
    Impl::Fail(error, EILSEQ, step, "the name has no host form");
    return -1;
  }
  HostVolume& volume = *located->volume;
  // A link there is followed beneath the drive; one to nothing creates what it names.
  VolumeTarget at{located->dir, located->name};
  EntryStatus st;
  bool is_there = false;
  if (located->exists && located->leaf && located->leaf->kind == EntryKind::kLink) {
    if (VolumeError failed = volume.Follow(located->dir, located->name, at, st)) {
      Impl::FailOpening(error, failed.code, step, "it");
      return -1;
    }
    is_there = st.kind != EntryKind::kMissing;
  } else if (located->exists && located->leaf) {
    st = *located->leaf;
    is_there = true;
  }
  if (is_there) {
    // Emptying is a write: refused where a write is, and never done to what is not a file
    // (a FIFO would block, a device would be written to).
    if (st.kind == EntryKind::kFolder) {
      Impl::Fail(error, EISDIR, step, "it is a folder");
      return -1;
    }
    if (st.kind != EntryKind::kFile) {
      Impl::Fail(error, EINVAL, step, "not a file");
      return -1;
    }
    if (st.attr & kAttrReadOnly) {
      Impl::Fail(error, EACCES, step, "read-only file");
      return -1;
    }
  }
  Impl::OpenFile open;
  EntryStatus status;
  if (VolumeError failed = volume.OpenWrite(at, true, true, open.file, status)) {
    if (failed.code == EINVAL) {
      Impl::Fail(error, EINVAL, step, "not a file");
    } else {
      Impl::FailVolume(error, failed, step);
    }
    return -1;
  }
  open.volume = &volume;
  open.host = located->host;
  return impl_->Register(std::move(open));
}

bool DosLayer::FileSetDate(int handle, std::int32_t packed, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  std::string step = "set the date of an open file";
  auto parts = packed_time::Unpack(packed);
  auto again = packed_time::Pack(parts);
  if (!again || *again != packed) return Impl::Fail(error, EINVAL, step, "not a valid packed date");
  HostVolume* volume = nullptr;
  VolumeFile* file = nullptr;
  std::string host;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto open = impl_->open_files.find(handle);
    if (open != impl_->open_files.end()) {
      volume = open->second.volume;
      file = open->second.file.get();
      host = open->second.host;
    }
  }
  if (!file) return Impl::Fail(error, EBADF, step, ErrorWords(EBADF));
  EntryStatus before;
  const bool known = !volume->Status(*file, before);
  if (VolumeError failed =
          volume->SetTime(*file, packed_time::ToHostTime(packed) * std::int64_t{1000000000})) {
    return Impl::FailVolume(error, failed, step);
  }
  EntryStatus after;
  if (known && !volume->Status(*file, after)) {
    RunStep dated = RunStep::Of(RunStep::Kind::kDated, host);
    dated.stamp = StampOf(after);
    dated.old_mtime_ns = before.mtime_ns;
    impl_->Journal(dated);
  }
  return true;
}

void DosLayer::FileClose(int handle) {
  const Impl::Changing changing{*impl_};
  Impl::OpenFile closed;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto open = impl_->open_files.find(handle);
  if (open == impl_->open_files.end()) return;
  closed = std::move(open->second);
  impl_->open_files.erase(open);
}

}  // namespace sumbra::platform
