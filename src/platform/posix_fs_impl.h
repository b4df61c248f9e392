// The POSIX backend's own state and the steps its files share: a failure as it is recorded,
// a DOS path resolved on the host, attributes read and stored. Only the backend includes it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/call_failure.h"
#include "platform/dos_attrib.h"
#include "platform/dos_path.h"
#include "platform/folder_index.h"
#include "platform/local_time_cache.h"
#include "platform/posix_beneath.h"
#include "platform/posix_fs.h"
#include "platform/posix_paths.h"
#include "platform/run_journal.h"
#include "platform/trash.h"
#include "platform/worker_pool.h"

namespace sumbra::platform {

// The errno value in the host's own words, never translated, so the text stays CP932-safe.
std::string ErrorWords(int error);

inline FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The faults tests can set on the backend. Each is asked at the one place where it strikes.
struct FaultPlan {
  long long fail_writes_after = -1;  // a copy's bytes the disk takes; negative: no limit
  bool named_temporary_files = false;
  bool fail_flushes = false;
  // Runs at the named points between the steps of an operation ("looked up": a path is
  // resolved and about to be used; "checked": a delete has checked its file and is about to
  // remove it), so tests can swap a folder for a link there.
  std::function<void(std::string_view point)> between_steps;
  void Between(std::string_view point) const {
    if (between_steps) between_steps(point);
  }

  // The next chunk of a copy that has written copied bytes, cut to what the full disk still
  // takes (0 when it filled up exactly at the end, where the next read finds the end); nothing
  // when the disk is full before the end.
  std::optional<std::size_t> ChunkWithin(std::uint64_t copied, std::uint64_t total,
                                         std::size_t chunk) const;
};

struct PosixFs::Impl {
  struct Drive {
    std::string root;                          // as mapped, normalised
    std::string real_root;                     // with links resolved, for DosPathOf
    std::shared_ptr<const DriveRoot> beneath;  // every step of the drive resolves beneath it
  };
  std::map<char, Drive> drives;
  DosPath current;
  std::set<std::pair<dev_t, ino_t>> swept_folders;  // cleared of stray temporaries
  FaultPlan faults;
  FolderIndex index;
  WorkerPool workers;
  LocalTimeCache local_time;  // used by searches, on the caller's thread
  bool keep_old = false;      // replaced and deleted files go to the trash
  Trash trash;
  std::unique_ptr<RunJournal> journal;  // of the run in hand; null outside one
  // The copies a move may delete the source of next, by the source's device and inode: the
  // delete journals the move with where the file went.
  std::map<std::pair<std::uint64_t, std::uint64_t>, RunStep> copied_for_move;
  std::map<int, std::string> open_files;  // host paths of the files opened for a date

  // Told once per run when its journal cannot be written: the changes stand and the old
  // files are kept, but the run cannot be undone.
  std::function<void()> journal_failed;
  bool journal_failure_told = false;

  void Journal(const RunStep& step) {
    if (!journal || journal->Add(step) || journal_failure_told) return;
    journal_failure_told = true;
    if (journal_failed) journal_failed();
  }

  // The old file at host (its own status st) into its trash; on failure the call fails with
  // the reason that no trash could take it, so nothing is lost unkept.
  // journaled, when given, is the change's step: it is journaled with the entry before the
  // file moves, and withdrawn when it does not.
  std::optional<TrashEntry> KeepInTrash(const std::string& host, const struct stat& st,
                                        TrashHow how, const std::string& step,
                                        RunStep* journaled = nullptr, int dir_fd = AT_FDCWD,
                                        const char* name = nullptr);

  // FlushToDisk, unless the fault plan makes it fail with EIO.
  bool Flush(int fd);
  // Everything written to the file system that holds fd on disk, unless the fault plan makes
  // it fail with EIO.
  bool FlushFileSystem(int fd);

  // Each records into the error of the DOS call it runs in (CallFailure), and returns false.
  bool Fail(int error, const std::string& step, const std::string& reason);
  // A failure on one file of the call, told to the user in words of ours when given (UTF-8),
  // else by the errno value.
  bool FailOn(ErrorSide side, int error, const std::string& step, const std::string& reason,
              const char* user_words = nullptr);
  bool FailOnWithErrno(ErrorSide side, const std::string& step, const std::string& what = "");
  // Marks the failure already recorded as one on that file.
  bool OnSide(ErrorSide side);
  // The failure of the system call just made, in its own words.
  bool FailWithErrno(const std::string& step);

  // Removes what killed copies left in a folder, once per folder for as long as we run:
  // the leftovers are hidden, can be as large as the file, and nothing else ever removes them.
  // A folder already swept costs one look at the open folder. Returns the host names of the
  // temporaries left because the folder's file system keeps no mark that would prove them
  // leftovers.
  std::vector<std::string> SweepOnce(int folder_fd);

  // What a DOS path names on the host.
  struct Located {
    DosPath dos;
    const DriveRoot* drive = nullptr;
    std::string folder;   // host path of the folder that holds the leaf (the root: itself), shown
    BeneathFolder dir;    // that folder, open (no descriptor only past a missing folder)
    std::string name;     // host name of the leaf: its spelling on disk, or as asked; the root "."
    std::string host;     // folder + name, shown
    bool exists = false;  // the leaf exists (a dangling link exists too)
    bool representable = true;  // the leaf's name has a host form (false only when missing)
    // Not 0 when the leaf was not found as spelled but might be there in another spelling, or
    // behind a folder we may not pass: why that could not be told. Operations that create the
    // leaf go on; a search, which must not take such a folder for a missing one, fails.
    int unsure = 0;
    // What the look-up learnt on the way, so the operation need not ask again: the leaf's
    // own status (links not followed) when it exists.
    std::optional<struct stat> leaf_lstat;
  };
  // An existing leaf, and what it is with links followed.
  struct Existing : Located {
    BeneathTarget target;  // where the leaf is once links are followed: the leaf when no link
    struct stat st {};
    bool dangling = false;  // a link to nothing: st and target are then the link's own
  };
  // Whether a link to nothing counts as there (it can go, but has nothing to read or change).
  enum class Dangling { kNotFound, kExists };

  // kUnreachable: not there as spelled, and whether it is there at all could not be told (a
  // folder we may not pass or not list, a name too long for the host); error holds why.
  enum class Lookup { kFound, kMissing, kAmbiguous, kUnrepresentable, kUnreachable };
  struct Entry {
    Lookup result = Lookup::kMissing;
    int error = 0;
    std::string host_name;
    std::vector<std::string> twins;
    struct stat st {};  // the found entry's own status (links not followed)
  };

  // The exact host name first, else the one name equal to it after upper-casing.
  Entry FindEntry(const BeneathFolder& at, const std::string& cp932_name);
  // The folder a DOS path's folders name when each of them is there in exactly the spelling
  // asked for; nothing when any is not (then only the walk name by name can tell).
  std::optional<BeneathFolder> ExactFolder(const Drive& drive, const DosPath& dos,
                                           std::string& host) const;
  // Resolves a DOS path name by name. The folders on the way must exist (unless
  // missing_folders_ok, when the rest is taken as asked); the leaf may be missing.
  std::optional<Located> Locate(std::string_view text, const std::string& step,
                                const std::string& role, bool missing_folders_ok = false);
  // The opening most operations share: the path located, and failing with ENOENT (role +
  // "not found") when nothing is there.
  std::optional<Existing> LocateExisting(std::string_view text, const std::string& step,
                                         const std::string& role,
                                         Dangling dangling = Dangling::kNotFound);
  // The same check for a path already located.
  std::optional<Existing> ExistingOf(const Located& located, const std::string& step,
                                     const std::string& role,
                                     Dangling dangling = Dangling::kNotFound);

  bool LeafIsDotName(const Located& located) const {
    return !located.dos.IsRoot() && IsDotName(located.dos.Leaf());
  }
  // The attributes of what a name in an open folder is, that name being no link.
  int AttributesOf(const BeneathTarget& at, const struct stat& st, bool dot_name) const {
    return DosAttributes(st, ReadStoredAttribAt(at.folder.fd->get(), at.name), dot_name);
  }
  // Writes value, the stored form of the bits attr, on the open file fd (or, when fd is -1, on
  // the file path names). A file system without user attributes keeps what its host has
  // (read-only in the mode, which the caller sets; the other bits as an entry like st reports
  // them): owner is told so, once per file system, the first time a bit is lost.
  bool StoreAttributes(const PosixFs& owner, int fd, const std::string& path, const DosPath& dos,
                       const struct stat& st, bool dot_name, int attr, const std::string& value,
                       const std::string& step);
  std::set<dev_t> attributeless_told;  // file systems whose loss of attributes has been told
  // Fails with EXDEV and its words for a path that leads out of its drive, else with the
  // errno value and words of its own.
  bool FailOpening(int error, const std::string& step, const std::string& what);
};

}  // namespace sumbra::platform
