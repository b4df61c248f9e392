/*
 * Separates failed searches from merely empty ones, and ends the pass with a message on failure.
 */
#include "engine/search_failure.h"

#include <cerrno>
#include <utility>

namespace sumbra {

bool SearchFailed(int found) { return found != 0 && found != ENOENT; }

void StopForSearch(Session& s, const std::string& shown_pattern, const std::string& reason) {
  // The pass's folder loops run only while this is kGoOn, so callers just return or break.
  s.state.StopFlag = kStop;
  s.state.ScriptOk = false;
  s.host.Failure({shown_pattern, s.state.OpName, FailedStepOf(s.state), std::move(reason)});
}

}  // namespace sumbra
