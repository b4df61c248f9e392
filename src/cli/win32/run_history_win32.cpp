// This build keeps no journal of its runs yet: runs lists none and undo has none to undo.
#include "cli/cli_options.h"
#include "cli/run_history.h"
#include "cli/terminal.h"

namespace sumbra::cli {

int ListRunsCommand() { return kExitDone; }

int UndoCommand(const std::string& name) {
  (void)name;
  ErrorLine("sumbra-cli: 元に戻せる実行がありません (this build keeps no journal of its runs)");
  return kExitStopped;
}

}  // namespace sumbra::cli
