// The script runner: a check pass while ScriptChecked is false, a run pass while it is true.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "state/session.h"

namespace sumbra {

// lines: the script's lines (CP932). A resumed pass reads its lines by index; an index past
// the end reads as an empty line. True when the pass was not stopped (its end, an END line
// or a PAUSE reached): the script window is then to be hidden. A call refused because a
// pass is running already is false and changes nothing.
bool ScriptRun(Session& s, const std::vector<std::string>& lines);
// The same over the script window's text, which may not be a script at all (a character
// with no Shift-JIS form): then nothing runs and the pass counts as failed.
bool RunScriptPass(Session& s, const std::optional<std::vector<std::string>>& lines);

}  // namespace sumbra
