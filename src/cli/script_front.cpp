/*
 * Lets the run pass begin unless a cancel was requested by then, and remembers the refusal for
 * CancelledBeforeRun.
 */
#include "cli/script_front.h"

#include "cli/cancel.h"
#include "cli/terminal.h"

namespace sumbra::cli {

bool ScriptFront::GoOnToRunPass() {
  if (!CancelRequested()) return true;
  ErrorLine("sumbra-cli: 実行の前に中止しました");
  cancelled_before_run_ = true;
  return false;
}

}  // namespace sumbra::cli
