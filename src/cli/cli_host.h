// The host of the headless front end: message boxes and notices go to stderr, the read-only
// prompt is asked on a terminal and otherwise answered from the command line, and a cancel
// request becomes StopFlag whenever the pass lets events be handled (a second one abandons
// the file in hand too). A failure is told with its reason on the next line.
#pragma once

#include <string>

#include "state/host.h"
#include "state/run_state.h"

namespace sumbra::cli {

class ResultStream;

class CliHost : public Host {
 public:
  // answer: what the read-only prompt gets when stdin is no terminal. mask: Edit1, CP932.
  CliHost(BoxAnswer answer, std::string mask);

  // Called once the session exists: the state that a cancel stops, the rows to flush.
  void Attach(RunState* state, ResultStream* results);

  BoxAnswer MessageBox(const std::string& text, BoxStyle style, BoxButtons buttons) override;
  void Failure(const std::string& text, const std::string& reason) override;
  void ProcessMessages() override;
  std::string MaskText() const override { return mask_; }
  void ShowResultsWindow() override;
  void HideScriptWindow() override {}
  void Notice(const std::string& text) override;

 private:
  BoxAnswer AskOnTerminal(const std::string& text);

  BoxAnswer answer_;
  std::string mask_;
  bool terminal_;
  RunState* state_ = nullptr;
  ResultStream* results_ = nullptr;
};

}  // namespace sumbra::cli
