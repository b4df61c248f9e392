#include "engine/search_failure.h"

#include <cerrno>

#include "platform/sjis.h"

namespace sumbra {

bool SearchFailed(int found) { return found != 0 && found != ENOENT; }

void StopForSearch(Session& s, const std::string& shown_pattern) {
  // The reason is read before anything else can make a call that fails.
  StopForSearch(s, shown_pattern, s.fs.LastErrorReason());
}

void StopForSearch(Session& s, const std::string& shown_pattern, const std::string& reason) {
  s.state.StopFlag = kStop;
  s.state.ScriptOk = false;
  s.host.Failure(shown_pattern + sjis::Cp932("の") + s.state.OpName + sjis::Cp932("は失敗しました"),
                 reason);
}

}  // namespace sumbra
