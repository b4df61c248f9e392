// The copy of the DOS layer, in two steps. Staging takes the Windows refusals, then writes the
// content into a temporary beside the destination, checked against a source that changed
// meanwhile, with its attributes and time; it touches nothing anyone sees, so several run at
// once. Publishing, one at a time in the pass's order, checks the destination again as it is
// then, keeps the old file, journals the change and gives the temporary the destination's name.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/cause_words.h"
#include "platform/dos/dos_layer_impl.h"
#include "platform/dos_attrib.h"
#include "platform/posix_paths.h"
#include "platform/sjis.h"

namespace sumbra::platform {
namespace {

constexpr std::size_t kCopyChunk = 8u << 20;  // progress is reported between chunks
constexpr std::size_t kFallbackBuffer = 1u << 20;

using Impl = DosLayer::Impl;
using enum ErrorSide;

DosError& ErrorOf(DosError* given, DosError& scratch) {
  DosError& error = given ? *given : scratch;
  error = {};
  return error;
}

}  // namespace

// A copy staged by this layer: everything publishing needs, and the temporary holding the
// content until then.
class DosStagedCopy : public StagedCopy {
 public:
  const DosLayer* owner = nullptr;
  std::string step;
  Impl::Located to;
  HostVolume* source_volume = nullptr;
  std::unique_ptr<VolumeFile> source;
  EntryStatus source_st;  // the source as it was copied
  int source_attr = 0;
  bool replacing = false;
  EntryStatus destination_st;  // the destination it was staged against
  std::unique_ptr<VolumeTemporary> temporary;
  FileStamp made;  // the temporary as it will take the name
  CopyDurability durability = CopyDurability::kCached;
};

namespace {

// The refusals of a copy onto an existing destination (its own status dst, links not
// followed), as Windows gives them; false with error filled when refused.
bool DestinationAllows(Impl::Located& to, const EntryStatus& dst, const EntryStatus& source,
                       int source_attr, const std::string& step, DosError& error) {
  if (dst.kind == EntryKind::kLink) {
    // Only which of two refusals to give hangs on where the link leads: nothing is written
    // through it.
    EntryStatus led;
    if (!to.volume->LookThrough(to.dir, to.name, led) && SameFile(led, source)) {
      return Impl::FailOn(error, kNone, EINVAL, step, "source and destination are the same file",
                          cause::kSameFile);
    }
    return Impl::FailOn(error, kDestination, ELOOP, step, "the destination is a symbolic link",
                        cause::kDestinationLink);
  }
  if (dst.kind == EntryKind::kFolder) {
    return Impl::FailOn(error, kDestination, EISDIR, step, "the destination is a folder");
  }
  if (dst.kind != EntryKind::kFile) {
    return Impl::FailOn(error, kDestination, EINVAL, step, "the destination is not a file");
  }
  if (SameFile(dst, source)) {
    return Impl::FailOn(error, kNone, EINVAL, step, "source and destination are the same file",
                        cause::kSameFile);
  }
  const int dst_attr = dst.attr;
  if (dst_attr & kAttrReadOnly) {
    return Impl::FailOn(error, kDestination, EACCES, step, "read-only destination",
                        cause::kReadOnly);
  }
  if ((dst_attr & kAttrHidden) && !(source_attr & kAttrHidden)) {
    return Impl::FailOn(error, kDestination, EACCES, step, "hidden destination",
                        cause::kHiddenDestination);
  }
  if ((dst_attr & kAttrSystem) && !(source_attr & kAttrSystem)) {
    return Impl::FailOn(error, kDestination, EACCES, step, "system destination",
                        cause::kSystemDestination);
  }
  return true;
}

// The content of from into to, in chunks with progress between them; false with error filled.
bool CopyContent(HostVolume& from_volume, VolumeFile& from, HostVolume& to_volume, VolumeFile& to,
                 std::uint64_t total, const CopyProgress& progress, const std::string& step,
                 std::uint64_t& copied, DosError& error) {
  // The host copies where it can (within one file system, or between two of its volumes);
  // where the destination's volume says it cannot, we read and write.
  bool kernel_copy = true;
  std::vector<char> buffer;
  for (;;) {
    // The size as opened is all there is to copy: a source grown or cut meanwhile fails the
    // change check after the copy, so asking the host for the end would only cost a call.
    // Only where the host copies within its file system, whose sizes tell the content;
    // a file read by hand (a kernel's own files tell a size that is not their content's) is
    // read to its end.
    if (kernel_copy && total > 0 && copied == total) return true;
    std::size_t moved = 0;
    if (kernel_copy) {
      VolumeError failed = to_volume.CopyRange(from, to, kCopyChunk, moved);
      if (failed.code == ENOTSUP) {
        kernel_copy = false;  // not between these files: read and write from where we are
        buffer.resize(kFallbackBuffer);
        continue;
      }
      if (failed) return Impl::FailVolume(error, failed, step);
      if (moved == 0 && copied < total) {
        // Some file systems answer the kernel copy with "nothing" instead of an error: read
        // the rest by hand rather than take that for the end of the file.
        kernel_copy = false;
        buffer.resize(kFallbackBuffer);
        continue;
      }
    } else {
      if (VolumeError failed = from_volume.Read(from, buffer.data(), buffer.size(), moved)) {
        return Impl::FailVolume(error, failed, step);
      }
      if (moved > 0) {
        if (VolumeError failed = to_volume.Write(to, buffer.data(), moved)) {
          return Impl::FailVolume(error, failed, step);
        }
      }
    }
    if (moved == 0) return true;
    copied += moved;
    if (progress && !progress(copied, std::max(total, copied))) {
      return Impl::FailOn(error, kNone, ECANCELED, step, "abandoned while it was copied");
    }
  }
}

}  // namespace

std::unique_ptr<StagedCopy> DosLayer::StageCopy(std::string_view source,
                                                std::string_view destination,
                                                const CopyProgress& progress,
                                                CopyDurability durability, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  auto staged = std::make_unique<DosStagedCopy>();
  staged->owner = this;
  staged->durability = durability;
  std::string& step = staged->step;
  step = "copy " + std::string(source) + " to " + std::string(destination);
  auto from = impl_->Locate(source, step, "source ", error);
  if (!from) {
    // A path refused for its text (too long, say) is no fault of the file it names, and is
    // told as for any copy; a source that is not there is the source's failure.
    if (ParseDosPath(source, impl_->Current()).ok) Impl::OnSide(error, kSource);
    return nullptr;
  }
  auto to = impl_->Locate(destination, step, "destination ", error);
  if (!to) {
    // A new file whose folder is not there fails for the folder, as Windows tells it: the
    // file was never meant to be found.
    if (error.code == ENOENT) error.code = ENOTDIR;
    Impl::OnSide(error, kDestination);
    return nullptr;
  }
  auto source_file = impl_->ExistingOf(*from, step, "source ", error);
  if (!source_file) {
    Impl::OnSide(error, kSource);
    return nullptr;
  }
  if (source_file->st.kind == EntryKind::kFolder) {
    Impl::FailOn(error, kSource, EISDIR, step, "the source is a folder");
    return nullptr;
  }
  if (source_file->st.kind != EntryKind::kFile) {
    Impl::FailOn(error, kSource, EINVAL, step, "the source is not a file");
    return nullptr;
  }
  if (to->dos.IsRoot()) {
    Impl::FailOn(error, kDestination, EISDIR, step, "the destination is a folder");
    return nullptr;
  }
  // The destination name itself is what gets replaced: a link there is refused rather than
  // written through, since whoever placed it chose where the bytes would land.
  if (to->exists) {
    staged->destination_st = *to->leaf;
    staged->replacing = true;
  } else if (!to->representable) {
    Impl::FailOn(error, kDestination, EILSEQ, step, "the destination name has no host form");
    return nullptr;
  }
  const int source_attr = source_file->st.attr;
  if (staged->replacing && staged->destination_st.kind != EntryKind::kFile &&
      !DestinationAllows(*to, staged->destination_st, source_file->st, source_attr, step, error)) {
    return nullptr;
  }

  HostVolume& source_volume = *source_file->volume;
  EntryStatus opened;
  if (VolumeError failed = source_volume.OpenRead(source_file->target, staged->source, opened)) {
    if (failed.code == EINVAL) {
      Impl::FailOn(error, kSource, EINVAL, step, "the source is not a file");
    } else {
      Impl::FailVolume(error, failed, step, "cannot open the source: ");
      Impl::OnSide(error, kSource);
    }
    return nullptr;
  }
  opened.attr = source_attr;
  if (staged->replacing &&
      !DestinationAllows(*to, staged->destination_st, opened, source_attr, step, error)) {
    return nullptr;
  }

  HostVolume& volume = *to->volume;
  if (VolumeError failed = volume.CreateTemporary(to->dir, staged->temporary)) {
    Impl::FailVolume(error, failed, step, "cannot create a temporary file: ");
    Impl::OnSide(error, kDestination);
    return nullptr;
  }
  const auto total = static_cast<std::uint64_t>(opened.size);
  std::uint64_t copied = 0;
  if (!CopyContent(source_volume, *staged->source, volume, *staged->temporary, total, progress,
                   step, copied, error)) {
    return nullptr;
  }

  // A source written, grown or cut while it was read gives a copy that is neither the old
  // nor the new content: it must not stand in for the source, least of all in a move.
  EntryStatus after;
  if (VolumeError failed = source_volume.Status(*staged->source, after)) {
    Impl::FailVolume(error, failed, step);
    Impl::OnSide(error, kSource);
    return nullptr;
  }
  if (StampOf(after) != StampOf(opened) || copied != total) {
    Impl::FailOn(error, kSource, ESTALE, step, "the source changed while it was copied",
                 cause::kChangedWhileCopied);
    return nullptr;
  }

  // The copy's attributes are the source's read-only, hidden and system bits, and archive,
  // since it was just written. It takes the place of the old file, whose creation time a
  // file server's record kept: the new record keeps it too.
  const int dst_attr = (source_attr & (kAttrReadOnly | kAttrHidden | kAttrSystem)) | kAttrArchive;
  const std::uint32_t mode = (staged->replacing ? staged->destination_st.mode : opened.mode) & 0777;
  bool lost = false;
  if (VolumeError failed = volume.SetAttributes(
          *staged->temporary, dst_attr,
          ReplacingDosAttrib(staged->replacing ? staged->destination_st.attrib_record : "",
                             dst_attr),
          mode, lost)) {
    Impl::FailVolume(error, failed, step);
    Impl::OnSide(error, kDestination);
    return nullptr;
  }
  if (lost) {
    EntryStatus made;
    made.kind = EntryKind::kFile;
    if (!volume.Status(*staged->temporary, made)) {
      impl_->TellLostAttributes(*this, *to, made, IsDotName(to->name), dst_attr);
    }
  }
  // The old destination's owner stays its owner; a new file belongs to whoever copies.
  if (staged->replacing) {
    volume.KeepOwner(*staged->temporary, staged->destination_st.owner,
                     staged->destination_st.group);
  }
  if (VolumeError failed = volume.SetTime(*staged->temporary, opened.mtime_ns)) {
    Impl::FailVolume(error, failed, step);
    Impl::OnSide(error, kDestination);
    return nullptr;
  }
  // The content first, while the old destination still stands: a flush that fails leaves
  // it as it was.
  if (durability == CopyDurability::kDurable) {
    if (VolumeError failed = volume.Flush(*staged->temporary)) {
      Impl::FailVolume(error, failed, step, "cannot flush the copy: ");
      Impl::OnSide(error, kDestination);
      return nullptr;
    }
  }
  // The copy as it will take the name, read from the file itself now, on the thread that
  // staged it: the rename changes nothing that identifies it, so the publish, one file after
  // the other, need not look again; and a temporary another program wrote into meanwhile
  // (one with a name, where the file system has no nameless ones) no longer has this stamp,
  // so a move will not take it for its copy.
  EntryStatus made;
  if (VolumeError failed = volume.Status(*staged->temporary, made)) {
    Impl::FailVolume(error, failed, step);
    Impl::OnSide(error, kDestination);
    return nullptr;
  }
  staged->made = StampOf(made);
  staged->source_volume = &source_volume;
  staged->source_st = after;
  staged->source_attr = source_attr;
  staged->to = std::move(*to);
  return staged;
}

bool DosLayer::Publish(std::unique_ptr<StagedCopy> copy, bool looked_just_now,
                       FileStamp* copied_source, FileStamp* made_stamp, DosError& error) {
  auto* staged = dynamic_cast<DosStagedCopy*>(copy.get());
  if (!staged || staged->owner != this) {
    // A copy staged by another DosFs: publishing it here could only be wrong.
    return Impl::FailOn(error, kDestination, EINVAL, "publish", "a copy staged elsewhere");
  }
  const std::string& step = staged->step;
  Impl::Located& to = staged->to;
  HostVolume& volume = *to.volume;
  if (!looked_just_now) {
    // Staged ahead of its turn: what stands at the destination now is what counts, and a
    // source changed since it was read no longer is the copy's.
    EntryStatus now;
    VolumeError looked = volume.Look(to.dir, to.name, now, true);
    if (looked && looked.code != ENOENT) {
      Impl::FailVolume(error, looked, step);
      return Impl::OnSide(error, kDestination);
    }
    staged->replacing = !looked;
    if (staged->replacing) {
      if (!DestinationAllows(to, now, staged->source_st, staged->source_attr, step, error)) {
        return false;
      }
      staged->destination_st = now;
    }
    EntryStatus source_now;
    if (VolumeError failed = staged->source_volume->Status(*staged->source, source_now)) {
      Impl::FailVolume(error, failed, step);
      return Impl::OnSide(error, kSource);
    }
    if (StampOf(source_now) != StampOf(staged->source_st)) {
      return Impl::FailOn(error, kSource, ESTALE, step, "the source changed while it was copied",
                          cause::kChangedWhileCopied);
    }
  }
  const bool replacing = staged->replacing;
  bool keep_old = false;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    keep_old = impl_->keep_old;
  }
  const bool keeping = replacing && keep_old;
  // The change is journaled before the new file takes the name, so a run killed in between
  // still has it; a publish that fails withdraws it.
  RunStep change =
      RunStep::Of(replacing ? (keeping ? RunStep::Kind::kReplaced : RunStep::Kind::kOverwritten)
                            : RunStep::Kind::kCreated,
                  to.host);
  // Read from the file when it was staged: a look-up by name after the rename could already
  // find another program's file there.
  change.stamp = staged->made;
  // The old file gets its second name in the trash before the new one takes its name here,
  // so the name never stands empty and the old content is never copied.
  std::optional<KeptFile> kept;
  if (keeping) {
    kept = impl_->KeepInTrash(volume, to.dir, to.name, to.host, KeepHow::kLink, step, error);
    if (!kept) return false;
    change.trash = TrashEntry{kept->folder, kept->name};
  }
  impl_->Journal(change);
  if (VolumeError failed = volume.Publish(std::move(staged->temporary), to.name, replacing)) {
    if (kept) volume.TakeBack(*kept, KeepHow::kLink, to.dir, to.name);
    impl_->Journal(RunStep::Of(RunStep::Kind::kWithdrawn, to.host));
    Impl::FailVolume(error, failed, step);
    return Impl::OnSide(error, kDestination);
  }
  if (staged->durability == CopyDurability::kDurable) {
    // Then the name: until the folder is on disk, a power cut may still take the new entry.
    if (VolumeError failed = volume.FlushFolder(to.dir)) {
      Impl::FailVolume(error, failed, step, "cannot flush the destination folder: ");
      return Impl::OnSide(error, kDestination);
    }
  }
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->journal) {
      impl_->copied_for_move[{staged->source_st.device, staged->source_st.inode}] = change;
    }
  }
  if (copied_source) *copied_source = StampOf(staged->source_st);
  if (made_stamp) *made_stamp = staged->made;
  return true;
}

bool DosLayer::PublishCopy(std::unique_ptr<StagedCopy> staged, FileStamp* copied_source,
                           FileStamp* copy, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  return Publish(std::move(staged), false, copied_source, copy, error);
}

bool DosLayer::CopyFile(std::string_view source, std::string_view destination,
                        const CopyProgress& progress, CopyDurability durability,
                        FileStamp* copied_source, FileStamp* copy, DosError* given) {
  const Impl::Changing changing{*impl_};
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  auto staged = StageCopy(source, destination, progress, durability, &error);
  if (!staged) return false;
  return Publish(std::move(staged), true, copied_source, copy, error);
}

}  // namespace sumbra::platform
