// A failure of the run as a record: which entry, in which operation and step, and why. The
// described failure message is composed from it in one place; front ends take its fields as
// they are, never cut a composed text apart to learn one.
#pragma once

#include <string>

namespace sumbra {

struct RunState;

// Which step of an entry's handling failed: a move fails in its copy or in the delete of its
// source; anything else is told as the handling of the entry.
enum class FailedStep { kOther, kCopy, kDelete };

struct FailureRecord {
  std::string path;       // the entry as the run shows it (CP932)
  std::string operation;  // the run's operation name, OpName (CP932)
  FailedStep step = FailedStep::kOther;
  std::string reason;  // why, in the user's words (CP932); empty when not known
};

// The step the run is in, as its flags tell.
FailedStep FailedStepOf(const RunState& state);

// The described failure message: "<path>の<operation>は失敗しました".
std::string FailureText(const FailureRecord& failure);

}  // namespace sumbra
