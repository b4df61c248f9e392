// The script runner: a check pass while ScriptChecked is false, a run pass while it is true.
#pragma once

#include <string>
#include <vector>

#include "state/session.h"

namespace sumbra {

// lines: the script's lines (CP932). A resumed pass reads its lines by index; an index past
// the end reads as an empty line.
void ScriptRun(Session& s, const std::vector<std::string>& lines);

}  // namespace sumbra
