// sumbra-cli runs and sumbra-cli undo [RUN]: the journaled real runs of this user, and the
// undo of one of them (the last one when none is named).
#pragma once

#include <string>

namespace sumbra::cli {

// Lists the runs, newest first, one a line on stdout: its name, date, changes and command.
int ListRunsCommand();
// Undoes the run (empty: the newest). 0 when every change went back, 3 when some were left
// (each named on stderr), 1 on a failure, 2 for a run of no such name.
int UndoCommand(const std::string& run);

}  // namespace sumbra::cli
