// A run on Windows is not journaled for undo: what it replaces or deletes goes to the Recycle
// Bin, from where the user restores a file the way Windows always does, and the Windows
// program offers no undo of a run. The journal takes each change and keeps none of them.
#include "platform/run_journal.h"

namespace sumbra::platform {

std::string RunsFolder() { return {}; }

RunJournal::RunJournal(std::string title) : title_(std::move(title)) {}

RunJournal::~RunJournal() = default;

bool RunJournal::Add(const RunStep& step) {
  (void)step;
  return true;
}

}  // namespace sumbra::platform
