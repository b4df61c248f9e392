// The host of the headless front end: messages and notices go to stderr, the read-only
// question is asked on a terminal and otherwise answered from the command line, and a cancel
// request becomes StopFlag whenever the pass lets events be handled (a second one abandons
// the file in hand too). A failure is told with its reason on the next line. Progress goes
// to the progress line, and is the turn at which gathered rows reach a pipe.
#pragma once

#include <string>

#include "state/host.h"
#include "state/run_state.h"

namespace sumbra::cli {

class ProgressLine;
class ResultStream;

class CliHost : public Host {
 public:
  // answer: what the read-only prompt gets when stdin is no terminal. mask: Edit1, CP932.
  CliHost(ReadOnlyAnswer answer, std::string mask);

  // Called once the session exists: the state that a cancel stops, the rows to flush, the
  // line that shows the progress.
  void Attach(RunState* state, ResultStream* results, ProgressLine* progress);

  ReadOnlyAnswer AskReadOnly(const std::string& text) override;
  // Nothing waits for an OK here: the confirmation is written and taken as given.
  bool Confirm(const std::string& text) override;
  void Inform(const std::string& text) override;
  void Error(const std::string& text) override;
  void Failure(const FailureRecord& failure) override;
  void ProcessMessages() override;
  std::string MaskText() const override { return mask_; }
  void Notice(const std::string& text) override;
  void Progress(const RunProgress& progress) override;

 private:
  ReadOnlyAnswer AskOnTerminal(const std::string& text);

  ReadOnlyAnswer answer_;
  std::string mask_;
  bool terminal_;
  RunState* state_ = nullptr;
  ResultStream* results_ = nullptr;
  ProgressLine* progress_ = nullptr;
};

}  // namespace sumbra::cli
