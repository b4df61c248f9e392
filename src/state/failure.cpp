/*
 * Picks the failed step from the run's flags and words the CP932 failure message, which leaves the
 * record's reason out.
 */
#include "state/failure.h"

#include "platform/sjis.h"
#include "state/run_state.h"

namespace sumbra {

FailedStep FailedStepOf(const RunState& state) {
  // Tested first, so a delete step wins even while a copy flag is set.
  if (state.DeleteStep) return FailedStep::kDelete;
  if (state.CopyStep || state.CheckDes) return FailedStep::kCopy;
  return FailedStep::kOther;
}

std::string FailureText(const FailureRecord& failure) {
  return failure.path + sjis::Cp932("の") + failure.operation + sjis::Cp932("は失敗しました");
}

}  // namespace sumbra
