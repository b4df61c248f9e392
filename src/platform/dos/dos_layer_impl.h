// The DOS layer's own state and the steps its files share: a failure as it is recorded, a DOS
// path resolved on its drive's volume, attributes stored. Only the layer includes it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/ahead_searches.h"
#include "platform/dos/dos_layer.h"
#include "platform/dos_path.h"
#include "platform/run_journal.h"
#include "platform/worker_pool.h"

namespace sumbra::platform {

inline FileStamp StampOf(const EntryStatus& st) {
  return {st.device, st.inode, st.size, st.mtime_ns};
}
inline bool SameFile(const EntryStatus& a, const EntryStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

struct DosLayer::Impl {
  struct Drive {
    std::unique_ptr<HostVolume> volume;
  };
  std::map<char, Drive> drives;

  // What several threads share (a worker may search or stage a copy while the pass goes
  // on): each piece under this lock, never held across a call into a volume.
  mutable std::mutex mutex;
  DosPath current;
  WorkerPool workers;
  bool keep_old = false;                // replaced and deleted files go to the trash
  std::unique_ptr<RunJournal> journal;  // of the run in hand; null outside one
  // The copies a move may delete the source of next, by the source's device and inode: the
  // delete journals the move with where the file went.
  std::map<std::pair<std::uint64_t, std::uint64_t>, RunStep> copied_for_move;
  struct OpenFile {
    HostVolume* volume = nullptr;
    std::unique_ptr<VolumeFile> file;
    std::string host;  // for the journal
  };
  std::map<int, OpenFile> open_files;
  int next_handle = 1 << 20;  // for files the host has no small number for

  // The handle of a file opened for a script: the host's own where it has one.
  int Register(OpenFile open) {
    std::lock_guard<std::mutex> lock(mutex);
    int handle = open.file->NativeHandle();
    if (handle < 0 || open_files.count(handle)) handle = next_handle++;
    open_files[handle] = std::move(open);
    return handle;
  }
  std::set<std::pair<char, std::uint64_t>> attributeless_told;  // file systems told of
  // Told once per run when its journal cannot be written: the changes stand and the old
  // files are kept, but the run cannot be undone.
  std::function<void()> journal_failed;
  bool journal_failure_told = false;

  bool Journaling() const {
    std::lock_guard<std::mutex> lock(mutex);
    return journal != nullptr;
  }
  void Journal(const RunStep& step) {
    std::function<void()> tell;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!journal || journal->Add(step) || journal_failure_told) return;
      journal_failure_told = true;
      tell = journal_failed;
    }
    if (tell) tell();
  }
  DosPath Current() const {
    std::lock_guard<std::mutex> lock(mutex);
    return current;
  }

  // Each records into the call's error, and returns false.
  static bool Fail(DosError& error, int code, const std::string& step, const std::string& reason);
  // A failure on one file of the call, told to the user in words of ours when given (UTF-8),
  // else by the errno value.
  static bool FailOn(DosError& error, ErrorSide side, int code, const std::string& step,
                     const std::string& reason, const char* user_words = nullptr);
  // The failure of a volume call, in the host's words.
  static bool FailVolume(DosError& error, const VolumeError& failure, const std::string& step,
                         const std::string& what = "");
  static bool OnSide(DosError& error, ErrorSide side) {
    error.side = side;
    return false;
  }
  // Fails with EXDEV and its words for a path that leads out of its drive, else with the
  // errno value and words of its own.
  static bool FailOpening(DosError& error, int code, const std::string& step,
                          const std::string& what);

  // What a DOS path names on its volume.
  struct Located {
    DosPath dos;
    HostVolume* volume = nullptr;
    std::string folder;   // host path of the folder that holds the leaf (the root: itself), shown
    FolderRef dir;        // that folder, open (none only past a missing folder)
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
    std::optional<EntryStatus> leaf;
  };
  // An existing leaf, and what it is with links followed, with its attributes.
  struct Existing : Located {
    VolumeTarget target;  // where the leaf is once links are followed: the leaf when no link
    EntryStatus st;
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
    EntryStatus st;  // the found entry's own status (links not followed)
  };

  // The exact host name first, else the one name equal to it after upper-casing.
  Entry FindEntry(HostVolume& volume, const FolderRef& at, const std::string& cp932_name,
                  bool with_attributes);
  // Resolves a DOS path name by name. The folders on the way must exist (unless
  // missing_folders_ok, when the rest is taken as asked); the leaf may be missing. The leaf's
  // attributes are read with its status when with_attributes.
  std::optional<Located> Locate(std::string_view text, const std::string& step,
                                const std::string& role, DosError& error,
                                bool missing_folders_ok = false, bool with_attributes = true);
  // The opening most operations share: the path located, and failing with ENOENT (role +
  // "not found") when nothing is there.
  std::optional<Existing> LocateExisting(std::string_view text, const std::string& step,
                                         const std::string& role, DosError& error,
                                         Dangling dangling = Dangling::kNotFound);
  // The same check for a path already located.
  std::optional<Existing> ExistingOf(const Located& located, const std::string& step,
                                     const std::string& role, DosError& error,
                                     Dangling dangling = Dangling::kNotFound);

  static bool LeafIsDotName(const Located& located);

  // Tells once per file system of a drive that it keeps no attributes, when the bits attr
  // asked for are not what the host shows of an entry like st with such a name.
  void TellLostAttributes(const DosLayer& owner, const Located& at, const EntryStatus& st,
                          bool dot_name, int attr);

  // The old file at name of folder into its trash; on failure the call fails with the reason
  // that no trash could take it, so nothing is lost unkept. journaled, when given, is the
  // change's step: it is journaled with the entry before the file moves, and withdrawn when
  // it does not.
  std::optional<KeptFile> KeepInTrash(HostVolume& volume, const FolderRef& folder,
                                      const std::string& name, const std::string& host, KeepHow how,
                                      const std::string& step, DosError& error,
                                      RunStep* journaled = nullptr);

  // One search of a pattern with an attribute mask, its notices kept in the outcome; safe
  // beside the layer's other calls, so it may run ahead of its turn (ahead: it does).
  void Search(std::string_view pattern, int attr_mask, bool ahead, SearchOutcome& out);

  // Last, so that the searches it has under way end before anything they search with goes.
  AheadSearches ahead{workers,
                      [this](const std::string& pattern, int attr_mask, SearchOutcome& out) {
                        Search(pattern, attr_mask, true, out);
                      }};

  // Marks the end of a change made through the layer, so that no search made before it is
  // handed out as if made after.
  struct Changing {
    Impl& impl;
    ~Changing() { impl.ahead.Changed(); }
  };
};

}  // namespace sumbra::platform
