// The DOS file system the engine was written against: every file operation of the core goes
// through this interface, in DOS paths of CP932 bytes (Z:\HOME\USER\DATA\A.TXT). A backend
// maps it onto a host; the DOS layer (dos/dos_layer.h) does so over host volumes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/attr_bits.h"
#include "platform/dos_error.h"

namespace sumbra::platform {

// Longest DOS path a call takes, in bytes; longer paths are refused, never cut.
inline constexpr std::size_t kMaxPath = 260;

struct SearchState;  // a backend's open search

// The one directory-search record: each search step overwrites it.
struct SearchRec {
  std::int32_t Time = 0;                // packed local last-write date-time (date high, time low)
  std::int64_t Size = 0;                // the whole size
  int Attr = 0;                         // attribute bits
  std::string Name;                     // CP932, without the folder
  std::shared_ptr<SearchState> Handle;  // the open search; empty when none is open
};

// One entry of a folders-only search.
struct FolderEntry {
  std::string name;  // CP932, as the full search gives it
  // Which host folder the entry is, after following links, when the backend knows it without
  // an extra look-up; the subfolder scan uses it to stop links that lead back into the tree.
  bool has_identity = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Which host folder a folder is, after following links: two paths with the same identity
// are one folder.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// How far a copy is on disk when CopyFile returns.
enum class CopyDurability {
  kCached,   // in the host's cache: a power cut may still lose the new copy
  kDurable,  // content and name on disk, for a copy whose source is deleted next
};

// Called between chunks of a copy: bytes copied so far and the file's size. False abandons
// the file in hand: the copy then fails with ECANCELED and leaves the old destination as it was.
using CopyProgress = std::function<bool(std::uint64_t copied, std::uint64_t total)>;

// What identifies a file's content as it was copied: the same file, neither grown nor shrunk
// nor written since. A move deletes its source only while it still has the stamp of its copy.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// What a notice tells: kLeftOut, that an entry is not handed out at all (a name with no CP932
// form or none a DOS path can express, a link to nothing, a device or FIFO), so a run over
// that folder cannot reach it; kInfo, something worth knowing about entries that are handed
// out (names equal but for case).
enum class NoticeKind { kInfo, kLeftOut };

// A host path a notice names: where it stands in the notice's text, and the path itself as the
// host has it (UTF-8), so a front end can show it its own way without reading it back out.
struct NoticePath {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string host;
};
// A notice: CP932 words with each host path written in as a text shows it (characters with a
// CP932 form as themselves, every other byte as \xNN), and where each path stands.
struct NoticeText {
  std::string text;
  std::vector<NoticePath> paths;

  NoticeText& Words(std::string_view cp932) {
    text += cp932;
    return *this;
  }
  NoticeText& Path(std::string host, std::string_view shown) {
    paths.push_back({text.size(), shown.size(), std::move(host)});
    text += shown;
    return *this;
  }
};
// Receives a notice about an entry a search cannot hand out as it stands.
using NoticeSink = std::function<void(NoticeKind kind, const NoticeText& notice)>;

// A copy made ahead of its turn: its content written beside the destination, where nothing
// sees it, until PublishCopy gives it the destination's name. One destroyed unpublished drops
// what it wrote and leaves the old destination as it was.
class StagedCopy {
 public:
  StagedCopy() = default;
  virtual ~StagedCopy() = default;
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;
};

class DosFs {
 public:
  virtual ~DosFs() = default;

  // Directory search. The pattern is a folder path followed by a name or mask. Entries with
  // a hidden, system, volume-label or folder bit absent from attr_mask are not returned.
  // FindFirst and FindNext return 0 for an entry, else an errno value:
  //   ENOENT    the folder was read and no (further) entry matches;
  //   ENOTDIR   the folder, or a folder on the way, is missing or no folder;
  //   ENOTUNIQ  a plain name (no wildcard) has no entry of exactly that spelling, but several
  //             that equal it but for case; the error's text names them;
  //   any other the folder could not be read (EACCES, EIO, ENAMETOOLONG, ...).
  // Only ENOENT means "nothing there"; every other code is a search that did not happen.
  // A plain name that one entry has exactly as spelled finds that entry alone, so an entry a
  // search returned is reached again by its own name, never by a namesake.
  // FindClose may be called after any FindFirst, also a failed one.
  //
  // Every call that can fail takes an error it fills when it fails (emptied when given): the
  // errno value, the step and path, the words for the user and the file at fault.
  virtual int FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec,
                        DosError* error = nullptr) = 0;
  virtual int FindNext(SearchRec& rec, DosError* error = nullptr) = 0;
  virtual void FindClose(SearchRec& rec) = 0;
  // How many threads may share the looks at the entries of one search, the caller's among
  // them (1: every look on the caller's thread); a pass sets it from the same setting as its
  // copies' workers. A backend that looks at entries one by one ignores it.
  virtual void SetSearchThreads(int threads) { (void)threads; }
  // The searches the caller will make next (FindFirst of each pattern with attr_mask, in
  // this order), so that a backend may make them while the caller is busy with the one in
  // hand; they replace those told before, and an empty list gives them all up. A search made
  // ahead is handed out only when nothing changed through this file system since it began,
  // so it returns what the search would return in its turn but for other programs' changes
  // meanwhile. A backend that searches in turn ignores it.
  virtual void SearchAhead(const std::vector<std::string>& patterns, int attr_mask) {
    (void)patterns;
    (void)attr_mask;
  }

  // The folder entries a search of folder + "*.*" with the mask 63 returns, in the same order
  // and with the same names and notices for them, without "." and "..", into out (emptied
  // first). folder ends with '\' or ':'. A backend may skip what only files need, and with it
  // the notices about entries that are plainly files; this one runs the full search, notices
  // and all. Returns 0, or the search's error code when the folder could not be searched
  // (never ENOENT: a folder read with nothing in it is a success with no entries).
  virtual int FindFolders(std::string_view folder, std::vector<FolderEntry>& out,
                          DosError* error = nullptr) {
    out.clear();
    SearchRec rec;
    int found = FindFirst(std::string(folder) + "*.*", kAttrAnyFile, rec, error);
    for (; found == 0; found = FindNext(rec, error)) {
      if ((rec.Attr & kAttrDirectory) && rec.Name != "." && rec.Name != "..") {
        out.push_back({rec.Name});
      }
    }
    FindClose(rec);
    return found == ENOENT ? 0 : found;
  }

  // The identity of the folder a path names; nothing when it names no folder or cannot be
  // looked at.
  virtual std::optional<FolderIdentity> FolderIdentityOf(std::string_view path) const = 0;

  // The attribute bits, or -1 when the path does not exist or cannot be read.
  virtual int FileGetAttr(std::string_view path, DosError* error = nullptr) = 0;
  virtual bool FileSetAttr(std::string_view path, int attr, DosError* error = nullptr) = 0;

  // Copies content, last-write time and attribute bits, replacing an existing destination.
  // Fails on a read-only destination and on a hidden or system destination whose bit the
  // source lacks, and on a copy of a file onto itself. A failed copy leaves the old
  // destination as it was and no partial file. A durable copy succeeds only once the host
  // says its content and its name are on disk; when that last step fails after the new file
  // took the name, the copy still reports failure, so that nothing relies on it. A source that
  // changes while it is copied fails the copy; copied_source, when given, receives the stamp
  // of the source as it was copied, and copy, the stamp of the copy as it took the
  // destination's name. A destination that is a link is refused, never written through.
  virtual bool CopyFile(std::string_view source, std::string_view destination,
                        const CopyProgress& progress = {},
                        CopyDurability durability = CopyDurability::kCached,
                        FileStamp* copied_source = nullptr, FileStamp* copy = nullptr,
                        DosError* error = nullptr) = 0;
  // CopyFile in two steps, so that several files can be copied at once while the
  // destinations still take their new content one after the other, in the order a pass gives.
  // StageCopy reads the source and writes the new content where no one sees it; it may run on
  // several threads at once for different destinations, and calls progress on its own thread.
  // It returns nothing, with error filled, when the copy failed as CopyFile would have.
  // PublishCopy, called on one thread in the order the copies are to take effect, checks the
  // destination as CopyFile does at its end (refusals, the change check, keeping the old file)
  // and gives it the staged content; on failure the old destination stays. A staged copy
  // destroyed unpublished leaves nothing behind. Staging then publishing is CopyFile: the same
  // files on disk, the same failures with the same words.
  // This default stages nothing and makes the whole copy when it is published, so a backend
  // without its own staging is still right, only not faster.
  virtual std::unique_ptr<StagedCopy> StageCopy(std::string_view source,
                                                std::string_view destination,
                                                const CopyProgress& progress = {},
                                                CopyDurability durability = CopyDurability::kCached,
                                                DosError* error = nullptr);
  virtual bool PublishCopy(std::unique_ptr<StagedCopy> staged, FileStamp* copied_source = nullptr,
                           FileStamp* copy = nullptr, DosError* error = nullptr);
  // Whether StageCopy does the work itself, so staging on several threads gains anything.
  virtual bool StagesCopies() const { return false; }
  // Whether FlushCopies can make the cached copies of a folder durable together, so a move
  // need not wait for the disk once per file; without it, each copy of a move is durable on
  // its own.
  virtual bool CanFlushCopies() const { return false; }
  // Content and names of every copy made so far into the folder on disk. False when the host
  // cannot say so: then none of those copies may be relied on.
  virtual bool FlushCopies(std::string_view folder, DosError* error = nullptr) {
    (void)folder;
    if (error) *error = {};
    return false;
  }
  // Fails on a read-only file, and, when expected is given, with ESTALE on a file that no
  // longer has that stamp (written, replaced or renamed over since it was copied).
  virtual bool DeleteFile(std::string_view path, const FileStamp* expected = nullptr,
                          DosError* error = nullptr) = 0;
  // Whether the copy a move made is still at path as CopyFile left it: false with ESTALE, a
  // failure of the destination, when it was written, cut, replaced or removed since (by
  // another program: a second job, a user saving into the destination, a sync tool). A move
  // deletes its source only after this, or the file could end up in neither place.
  virtual bool CopyStillStands(std::string_view path, const FileStamp& copy,
                               DosError* error = nullptr) = 0;
  // While on, a replace (a copy over a file) or a delete keeps the old file in the trash of
  // its file system instead of losing it, and fails when no trash there can take it; the
  // delete of a move's source (one given its expected stamp) is not kept, its file lives on
  // at the destination. A backend with no trash keeps nothing.
  virtual void KeepOldFiles(bool keep) { (void)keep; }
  // From BeginJournal to EndJournal, every change a call makes (a file made, replaced,
  // deleted or moved, a folder made or removed, a date set) is journaled as one run, titled
  // with the command or script (UTF-8), so the run can be listed and undone. A backend with no
  // journal keeps none.
  virtual void BeginJournal(const std::string& title) { (void)title; }
  virtual void EndJournal() {}
  // One new level: fails when the name exists or the parent is missing.
  virtual bool CreateDir(std::string_view path, DosError* error = nullptr) = 0;
  // Fails on a folder that is not empty.
  virtual bool RemoveDir(std::string_view path, DosError* error = nullptr) = 0;

  // The current folder, against which paths without a drive or a leading '\' are taken.
  virtual bool SetCurrentDir(std::string_view path, DosError* error = nullptr) = 0;
  virtual std::string GetCurrentDir() const = 0;

  // An existing file opened for exclusive writing; -1 when it cannot be opened.
  virtual int FileOpenWrite(std::string_view path, DosError* error = nullptr) = 0;
  // A file created empty, or an existing one emptied, opened for writing; -1 when it cannot
  // be. Fails on a read-only file and on anything that is not a file (a folder, a FIFO).
  virtual int FileCreate(std::string_view path, DosError* error = nullptr) = 0;
  virtual bool FileSetDate(int handle, std::int32_t packed_time, DosError* error = nullptr) = 0;
  virtual void FileClose(int handle) = 0;

  // Bridges to the host, for files the program keeps for itself (settings, script files).
  // HostPath resolves a DOS path (existing components case-insensitively); DosPathOf gives
  // the DOS path of a host path, or nothing when no drive holds it or a name has no CP932 form.
  virtual std::optional<std::string> HostPath(std::string_view dos_path) const = 0;
  virtual std::optional<std::string> DosPathOf(std::string_view host_path) const = 0;
  // The drive letters, in order.
  virtual std::vector<char> Drives() const = 0;

  // The sink hears each notice on the thread of the call that gave it (a copy staged on a
  // worker, say), one notice at a time.
  void SetNoticeSink(NoticeSink sink) { notice_ = std::move(sink); }

 protected:
  void Notice(NoticeKind kind, const NoticeText& notice) const {
    std::lock_guard<std::recursive_mutex> lock(notice_mutex_);
    if (notice_) notice_(kind, notice);
  }

 private:
  NoticeSink notice_;
  mutable std::recursive_mutex notice_mutex_;
};

}  // namespace sumbra::platform
