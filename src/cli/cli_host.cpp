#include "cli/cli_host.h"

#include <unistd.h>

#include <cctype>

#include "cli/cancel.h"
#include "cli/display_text.h"
#include "cli/progress_line.h"
#include "cli/result_stream.h"
#include "cli/terminal.h"

namespace sumbra::cli {

namespace {

// The answer as --answer spells it, for the log.
const char* AnswerWord(ReadOnlyAnswer answer) {
  switch (answer) {
    case ReadOnlyAnswer::Yes:
      return "yes";
    case ReadOnlyAnswer::No:
      return "no";
    case ReadOnlyAnswer::All:
      return "all";
    case ReadOnlyAnswer::Cancel:
      break;
  }
  return "cancel";
}

}  // namespace

CliHost::CliHost(ReadOnlyAnswer answer, std::string mask)
    : answer_(answer), mask_(std::move(mask)), terminal_(StdinIsTerminal()) {}

void CliHost::Attach(RunState* state, ResultStream* results, ProgressLine* progress) {
  state_ = state;
  results_ = results;
  progress_ = progress;
}

// Every message below goes through ErrorLine or WriteStderr, which write the rows gathered
// before it first: a log that merges both streams keeps their order.

bool CliHost::Confirm(const std::string& text) {
  ErrorLine(DisplayText(text));
  return true;
}

void CliHost::Inform(const std::string& text) { ErrorLine(DisplayText(text)); }

void CliHost::Error(const std::string& text) { ErrorLine("エラー: " + DisplayText(text)); }

ReadOnlyAnswer CliHost::AskReadOnly(const std::string& text) {
  const std::string shown = DisplayText(text);
  // A cancel already asked for answers the question too: the pass is to stop, not wait.
  if (CancelRequested()) {
    ErrorLine(shown + " -> cancel (中止の指示があるため)");
    return ReadOnlyAnswer::Cancel;
  }
  if (terminal_) return AskOnTerminal(shown);
  ErrorLine(shown + " -> " + AnswerWord(answer_) + " (--answer の指定)");
  return answer_;
}

void CliHost::Failure(const FailureRecord& failure) {
  Inform(FailureText(failure));
  if (failure.reason.empty()) return;
  const char* step = "処理";
  if (failure.step == FailedStep::kDelete) step = "削除";
  if (failure.step == FailedStep::kCopy) step = "コピー";
  ErrorLine(std::string("  ") + step + "できませんでした: " + DisplayText(failure.reason));
}

ReadOnlyAnswer CliHost::AskOnTerminal(const std::string& text) {
  for (;;) {
    // The buttons of the desktop program's question, with the key that answers each.
    WriteStderr(text + " はい(y)/いいえ(n)/すべて(a)/キャンセル(c)? ");
    std::string reply;
    ReadResult read = ReadStdinLine(reply);
    if (read != ReadResult::Line) {
      ErrorLine("");
      return ReadOnlyAnswer::Cancel;
    }
    std::string word;
    for (char c : reply) {
      if (!std::isspace(static_cast<unsigned char>(c))) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    if (word == "y" || word == "yes") return ReadOnlyAnswer::Yes;
    if (word == "n" || word == "no") return ReadOnlyAnswer::No;
    if (word == "a" || word == "all") return ReadOnlyAnswer::All;
    if (word == "c" || word == "cancel") return ReadOnlyAnswer::Cancel;
  }
}

void CliHost::ProcessMessages() {
  if (state_ && CancelRequested()) {
    // What the Cancel button does: stop the pass, drop a pending pause.
    state_->StopFlag = kStop;
    state_->PauseRemaining = 0;
    if (AbandonRequested()) state_->AbandonFile = true;
  }
}

void CliHost::Notice(const std::string& text) { ErrorLine(DisplayText(text)); }

void CliHost::Progress(const RunProgress& progress) {
  // Rows gathered for a pipe reach it within about a tenth of a second, and a reader that
  // has gone is noticed as soon, however long the folder in hand takes.
  if (results_) results_->Flush();
  if (progress_) progress_->Show(progress);
}

}  // namespace sumbra::cli
