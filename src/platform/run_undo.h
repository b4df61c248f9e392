// Undoing a journaled run, newest change first: a file the run made or replaced goes to the
// trash only while it still has the stamp the run left, an old version comes back from the
// trash to its name only where no other file took it, a moved file goes back to its source, a
// folder the run made goes when empty, a date is set back. The undo is journaled as a run of
// its own, so what it takes away is kept and it can be undone in turn.
#pragma once

#include <string>
#include <vector>

#include "platform/run_journal.h"

namespace sumbra::platform {

struct UndoReport {
  std::vector<std::string> done;    // one line per change put back (UTF-8)
  std::vector<std::string> left;    // one line per change left as it is, with why (UTF-8)
  std::vector<std::string> failed;  // one line per change that could not be put back (UTF-8)
  std::string undo_id;              // the undo's own journal; empty when it changed nothing
};

// The title an undo's journal has: it names the run it undid.
std::string UndoTitle(const RunSummary& run);

UndoReport UndoRun(const RunSummary& run);

}  // namespace sumbra::platform
