// The journal of a real run: one file per run in $XDG_STATE_HOME/sumbra/runs (default
// ~/.local/state), a line per change as it is made, so a run that is killed can still be
// undone as far as it went. Each line says what identifies the change's result (the stamp of
// the file the run left, the trash entry of the old one), so an undo can tell a file the run
// left from one that was changed since. The newest 50 runs are kept.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/trash_entry.h"

namespace sumbra::platform {

inline constexpr int kRunsKept = 50;

// One change of a run. Paths are host paths.
struct RunStep {
  enum class Kind {
    kCreated,        // path: a new file, stamp: as the run left it
    kReplaced,       // path: written over, stamp: the new file; trash: the old one
    kOverwritten,    // path: written over with keeping off; the old file is gone
    kDeleted,        // path: deleted into trash
    kDeletedUnkept,  // path: deleted with keeping off
    kMoved,          // path: the source, to: where its file went, stamp: the file there
    kMadeFolder,     // path
    kRemovedFolder,  // path
    kDated,          // path, old_mtime_ns: its date before, stamp: as the run left it
    kWithdrawn,      // the step before, journaled ahead of its change, did not happen
  };
  Kind kind = Kind::kCreated;
  std::string path;
  std::string to;
  FileStamp stamp;
  std::optional<TrashEntry> trash;
  std::int64_t old_mtime_ns = 0;
  // A move's source as it was, which its copy need not be: the mode and the stored DOS
  // attributes (empty: none stored), given back when the move is undone.
  std::uint32_t mode = 0;
  std::string attrib;

  static RunStep Of(Kind kind, std::string path) {
    RunStep step;
    step.kind = kind;
    step.path = std::move(path);
    return step;
  }
};

// The runs folder: $XDG_STATE_HOME/sumbra/runs, else ~/.local/state/sumbra/runs.
std::string RunsFolder();

// Writes one run's journal. The file is made at the first change, so a run that changed
// nothing leaves no journal (and pushes no older run out).
class RunJournal {
 public:
  explicit RunJournal(std::string title);
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // Written through to the kernel at once: a run killed after a change still has its line.
  // False when the journal cannot be written (the change itself stands).
  bool Add(const RunStep& step);
  // The run's name, once its file is made; empty before.
  const std::string& Id() const { return id_; }

 private:
  bool Open();

  std::string title_;
  std::string id_;
  int fd_ = -1;
  bool failed_ = false;
};

// One journaled run, as listed.
struct RunSummary {
  std::string id;  // the file's name without .run: sorts as the runs were started
  std::time_t started = 0;
  std::string title;  // UTF-8: the command or the script
  std::vector<RunStep> steps;
};

// Every journaled run, newest first.
std::vector<RunSummary> ListRuns();
// The newest journaled run that can be read, without reading the others.
std::optional<RunSummary> NewestRun();
// One run by its id; nothing when there is none of that name or it cannot be read.
std::optional<RunSummary> ReadRun(const std::string& id);

// The counts of a run's steps, as a short text ("2 created, 1 replaced, 3 deleted").
std::string StepCountsText(const std::vector<RunStep>& steps);

}  // namespace sumbra::platform
