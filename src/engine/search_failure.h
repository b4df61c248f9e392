// A search of the pass that did not happen (a folder missing, unreadable or gone, names that
// no DOS path can tell apart) stops the pass with its failure message: a run that could not
// look at a folder must not end as if the folder held nothing to do.
#pragma once

#include <string>

#include "state/session.h"

namespace sumbra {

// True when a search's result code means the search did not happen; ENOENT (the folder was
// read and nothing matches) is the one code that is no failure.
bool SearchFailed(int found);

// Stops the pass (StopFlag kStop, ScriptOk off) and tells the failure: shown_pattern + "の" +
// OpName + "は失敗しました", with the reason the failed search gave.
void StopForSearch(Session& s, const std::string& shown_pattern, const std::string& reason);

}  // namespace sumbra
