// A host volume: the few host operations one drive letter needs, rooted at the drive's folder.
// Everything a Windows program expects of a file system (DOS paths, case-insensitive names,
// the search's order and masks, the copy's refusals, keeping the old file, the journal) is
// written once above this, in the DOS layer; a volume only does what its host alone can do,
// and never lets a step leave its drive. One volume is made per drive at run time from the
// drive's entry, so two kinds of volume can serve two letters of one run.
//
// Names are host names in UTF-8 (a volume whose host speaks another encoding converts them),
// one folder level each, never "." or "..", never holding '/' or '\'. Folders and files are
// held open: a step is taken relative to the folder its look-up opened, so nothing renamed or
// swapped on the way can redirect it. Every call that can fail returns its error by value.
//
// Calls on different folders and files may run on several threads at once; one open file or
// temporary is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_fs.h"

namespace sumbra::platform {

// The step of a volume call that failed, for the failure's text.
enum class VolumeStep {
  kNone,
  kOpenRoot,       // the drive's root folder
  kOpenFolder,     // a folder on the way
  kList,           // reading a folder's entries
  kLook,           // an entry's status or attributes
  kFollow,         // following a link
  kOpen,           // opening a file
  kRead,           // reading a file's content
  kCreate,         // a temporary or a new file
  kWrite,          // writing content
  kSetAttributes,  // the DOS attributes or the mode
  kSetTime,        // the last-write time
  kFlush,          // content or names onto the disk
  kPublish,        // a temporary taking its name
  kRename,         // a name moved
  kDelete,         // a name removed
  kMakeFolder,
  kRemoveFolder,
  kKeep,  // the old file into the host's trash
  kLock,  // an exclusive hold on a file
};

// What a volume call failed with: the errno value (EXDEV for a link that leads out of the
// drive, ESTALE for a file that no longer is the one expected), the step, and which file of
// the call it failed on where the call has two. code 0: no failure.
struct VolumeError {
  int code = 0;
  VolumeStep step = VolumeStep::kNone;
  ErrorSide side = ErrorSide::kNone;

  explicit operator bool() const { return code != 0; }
  static VolumeError Of(int code, VolumeStep step, ErrorSide side = ErrorSide::kNone) {
    return {code, step, side};
  }
};

// What an entry is, as the host has it; kUnknown only in a listing whose folder does not say.
enum class EntryKind { kMissing, kFile, kFolder, kLink, kOther, kUnknown };

// An entry's status and DOS attributes. For a link followed, what it leads to.
struct EntryStatus {
  EntryKind kind = EntryKind::kMissing;
  std::uint64_t device = 0;  // with inode, which file it is: two names with both equal are one
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;  // last-write time, nanoseconds since 1970 (UTC)
  std::uint32_t mode = 0;     // the host's permission bits (07777); a host without them: 0644
  std::uint32_t owner = 0;    // the host's owner and group, where it has them
  std::uint32_t group = 0;
  int attr = 0;               // DOS attribute bits, with the host's defaults where none stored
  std::string attrib_record;  // the stored attribute value as the host keeps it (may be empty)
};

// A folder held open beneath the volume's root. shown is its host path as a text names it
// (for failures and notices), never used to reach it again.
class VolumeFolder {
 public:
  virtual ~VolumeFolder() = default;
  const std::string& shown() const { return shown_; }

 protected:
  explicit VolumeFolder(std::string shown) : shown_(std::move(shown)) {}

 private:
  std::string shown_;
};
using FolderRef = std::shared_ptr<const VolumeFolder>;

// Where a name of a folder leads once links are followed beneath the drive: the folder that
// holds it and its name there, which is no link (or is missing: a link to nothing).
struct VolumeTarget {
  FolderRef folder;
  std::string name;
};

// An open file (for reading, or for writing in place).
class VolumeFile {
 public:
  virtual ~VolumeFile() = default;
  // The host's own handle of the file where it has a small number for it (a POSIX
  // descriptor), so a file the program opens for a script reads as the host's; -1 when not.
  virtual int NativeHandle() const { return -1; }
};

// A new file's content written where nothing sees it, in the folder of its destination, until
// Publish gives it the name. Destroyed unpublished, it leaves nothing behind.
class VolumeTemporary : public VolumeFile {};

// One raw entry of a folder listing. A host whose listing already tells all a search needs of
// an entry that is no link (kind, size, time, DOS attributes) gives it as status, so the search
// need not look at the entry again; a link, and every entry of a host that tells less, has none
// and is looked at (its device and inode are never told by a listing).
struct RawEntry {
  std::string name;
  EntryKind kind = EntryKind::kUnknown;  // as the folder records it
  std::optional<EntryStatus> status;
};

// How a file gets into the host's trash: a second name there (so the name it has stays taken
// until a replace renames over it), or its name moved there (a delete).
enum class KeepHow { kLink, kMove };

// Where a kept file went, so it can be taken back and a run can be undone.
struct KeptFile {
  std::string folder;  // the trash folder (host path)
  std::string name;    // its name there
};

class HostVolume {
 public:
  virtual ~HostVolume() = default;

  // The drive's root folder, held open for the run.
  virtual VolumeError Root(FolderRef& out) = 0;
  // The folder named by host names below the root, each a folder or a link to one inside the
  // drive (EXDEV for one that leads out, unless the drive allows it).
  virtual VolumeError OpenFolder(const std::vector<std::string>& names, FolderRef& out) = 0;
  // The child folder name of an open folder, a link there followed beneath the drive.
  virtual VolumeError OpenChild(const FolderRef& folder, const std::string& name,
                                FolderRef& out) = 0;

  // Every entry of the folder but "." and "..", in the host's order. A read that fails part
  // way fails whole: a half-read folder never passes for a whole one.
  virtual VolumeError List(const FolderRef& folder, std::vector<RawEntry>& out) = 0;
  // The names of the folder that equal name but for the case of a to z (the exact one among
  // them when there), read without listing the folder again for every name of a bulk copy.
  virtual VolumeError Spellings(const FolderRef& folder, const std::string& name,
                                std::vector<std::string>& out) = 0;
  // An entry's own status (a link as a link); with attributes when with_attributes.
  virtual VolumeError Look(const FolderRef& folder, const std::string& name, EntryStatus& out,
                           bool with_attributes) = 0;
  // What the link name leads to as the host follows it, wherever that is: only to tell which
  // refusal or which removal applies, never to read or write through it.
  virtual VolumeError LookThrough(const FolderRef& folder, const std::string& name,
                                  EntryStatus& out) = 0;
  // The open folder itself, or its parent (the one its ".." names), with attributes.
  virtual VolumeError Identity(const FolderRef& folder, bool parent, EntryStatus& out) = 0;
  // Follows the link name until what it names is no link, beneath the drive; out is the
  // target and its status (kMissing for a link to nothing inside the drive).
  virtual VolumeError Follow(const FolderRef& folder, const std::string& name, VolumeTarget& out,
                             EntryStatus& status) = 0;

  // A file (no link) opened for reading, and its status as opened.
  virtual VolumeError OpenRead(const VolumeTarget& at, std::unique_ptr<VolumeFile>& out,
                               EntryStatus& status) = 0;
  // A file (no link) opened for writing in place: an existing one held exclusively where the
  // host allows (EBUSY while another program holds it), or, with create, one created when
  // missing; emptied when truncate. EINVAL for anything that is not a plain file.
  virtual VolumeError OpenWrite(const VolumeTarget& at, bool create, bool truncate,
                                std::unique_ptr<VolumeFile>& out, EntryStatus& status) = 0;
  // A new temporary in folder, mode less the umask.
  virtual VolumeError CreateTemporary(const FolderRef& folder,
                                      std::unique_ptr<VolumeTemporary>& out) = 0;

  // Up to max bytes of from at its position; moved 0 at the end.
  virtual VolumeError Read(VolumeFile& from, char* buffer, std::size_t max, std::size_t& moved) = 0;
  // All of the bytes into the file at its position.
  virtual VolumeError Write(VolumeFile& to, const char* data, std::size_t size) = 0;
  // Up to max bytes from an open file (of this volume or another) into one of this volume's
  // temporaries, done by the host where it can; ENOTSUP when it cannot (a file of another
  // kind of volume, file systems that cannot: the caller then reads and writes).
  virtual VolumeError CopyRange(VolumeFile& from, VolumeFile& to, std::size_t max,
                                std::size_t& moved) = 0;
  // The open file's status now.
  virtual VolumeError Status(VolumeFile& file, EntryStatus& out) = 0;

  // The DOS attributes of the open file (with mode, the host's permission bits it is to have,
  // where the host has them), or of the entry at, in the stored form record
  // (UpdatedDosAttrib/ReplacingDosAttrib); read-only also in the mode, set and cleared in the
  // order that keeps the owner able to change them. Where the host keeps no attributes the
  // file keeps what the host shows and lost is set.
  virtual VolumeError SetAttributes(VolumeFile& file, int attr, const std::string& record,
                                    std::uint32_t mode, bool& lost) = 0;
  virtual VolumeError SetAttributesAt(const VolumeTarget& at, int attr, const std::string& record,
                                      bool& lost) = 0;
  // The last-write time; the owner of a replaced file kept where the host allows.
  virtual VolumeError SetTime(VolumeFile& file, std::int64_t mtime_ns) = 0;
  virtual void KeepOwner(VolumeFile& file, std::uint32_t owner, std::uint32_t group) = 0;

  // The content of the open file on disk; the folder's names on disk; everything written to
  // the folder's file system on disk (one wait for many copies).
  virtual VolumeError Flush(VolumeFile& file) = 0;
  virtual VolumeError FlushFolder(const FolderRef& folder) = 0;
  virtual VolumeError FlushAll(const FolderRef& folder) = 0;
  // Whether FlushAll can do so for the program at all; where it cannot (Windows flushes a
  // whole volume only for an administrator), every copy that must be durable is flushed and
  // named on the disk on its own, and FlushAll is not asked.
  virtual bool FlushesAll() const { return true; }

  // The temporary takes the name in the folder it was made in: over the old file when
  // replacing, else only while the name is free (EEXIST). On failure the old file stands and
  // the temporary is gone.
  virtual VolumeError Publish(std::unique_ptr<VolumeTemporary> temporary, const std::string& name,
                              bool replacing) = 0;
  virtual VolumeError Rename(const FolderRef& from, const std::string& name, const FolderRef& to,
                             const std::string& new_name) = 0;
  // Removes the name (a link as a link) when it is still the entry expected (ESTALE when not),
  // checked and removed on the one open folder.
  virtual VolumeError Delete(const FolderRef& folder, const std::string& name,
                             const EntryStatus* expected) = 0;
  virtual VolumeError MakeFolder(const FolderRef& folder, const std::string& name) = 0;
  // ENOTEMPTY for a folder that holds anything.
  virtual VolumeError RemoveFolder(const FolderRef& folder, const std::string& name) = 0;

  // The old file name of folder into the host's trash; where no trash can take it, why says
  // so in the host's words. before, when given, hears where the file will be kept before it
  // moves, so a journal can name it first. TakeBack undoes a keep whose file is still where
  // the trash has it.
  virtual VolumeError Keep(const FolderRef& folder, const std::string& name, KeepHow how,
                           KeptFile& out, std::string& why,
                           const std::function<void(const KeptFile&)>& before = {}) = 0;
  virtual bool TakeBack(const KeptFile& kept, KeepHow how, const FolderRef& folder,
                        const std::string& name) = 0;

  // The host path of a name in folder, as a text shows it.
  virtual std::string Shown(const FolderRef& folder, const std::string& name) const = 0;
  // The drive's host folder as mapped, and with its links resolved, for the bridges between
  // host paths and DOS paths; the real one is learnt once the folder is there.
  virtual const std::string& HostRoot() const = 0;
  virtual std::string RealRoot() const = 0;

  // Receives what the volume tells of on its own (files it finds and leaves alone).
  void SetNoticeSink(NoticeSink sink) { notice_ = std::move(sink); }

 protected:
  void Notice(NoticeKind kind, const NoticeText& notice) const {
    if (notice_) notice_(kind, notice);
  }

 private:
  NoticeSink notice_;
};

// What a drive's entry in the settings says: its host folder, and whether links may lead out.
struct DriveEntry {
  char letter = 'C';
  std::string root;  // host path (UTF-8), absolute
  bool links_out = false;
};

// The volume of this build's host for a drive.
std::unique_ptr<HostVolume> MakeHostVolume(const DriveEntry& drive);

}  // namespace sumbra::platform
