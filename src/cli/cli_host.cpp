#include "cli/cli_host.h"

#include <unistd.h>

#include <cctype>

#include "cli/cancel.h"
#include "cli/display_text.h"
#include "cli/result_stream.h"
#include "cli/terminal.h"

namespace sumbra::cli {

namespace {

// The answer as --answer spells it, for the log.
const char* AnswerWord(BoxAnswer answer) {
  switch (answer) {
    case BoxAnswer::Yes:
      return "yes";
    case BoxAnswer::No:
      return "no";
    case BoxAnswer::All:
      return "all";
    case BoxAnswer::Cancel:
      return "cancel";
    case BoxAnswer::Ok:
      break;
  }
  return "ok";
}

}  // namespace

CliHost::CliHost(BoxAnswer answer, std::string mask)
    : answer_(answer), mask_(std::move(mask)), terminal_(StdinIsTerminal()) {}

void CliHost::Attach(RunState* state, ResultStream* results) {
  state_ = state;
  results_ = results;
}

BoxAnswer CliHost::MessageBox(const std::string& text, BoxStyle style, BoxButtons buttons) {
  // Rows written before the box belong before it in a log that merges both streams.
  if (results_) results_->Flush();
  const std::string shown = DisplayText(text);
  if (buttons != BoxButtons::YesNoCancelAll) {
    ErrorLine(style == BoxStyle::Error ? "error: " + shown : shown);
    return BoxAnswer::Ok;
  }
  // A cancel already asked for answers the prompt too: the pass is to stop, not to wait.
  if (CancelRequested()) {
    ErrorLine(shown + " -> cancel");
    return BoxAnswer::Cancel;
  }
  if (terminal_) return AskOnTerminal(shown);
  ErrorLine(shown + " -> " + AnswerWord(answer_));
  return answer_;
}

void CliHost::Failure(const std::string& text, const std::string& reason) {
  MessageBox(text, BoxStyle::Confirmation, BoxButtons::Ok);
  if (reason.empty()) return;
  // The step that failed: a move fails in its copy or in the delete of its source.
  std::string step = "処理";
  if (state_ && state_->DeleteStep) {
    step = "削除";
  } else if (state_ && (state_->CopyStep || state_->CheckDes)) {
    step = "コピー";
  }
  ErrorLine("  " + step + "できませんでした: " + DisplayText(reason));
}

BoxAnswer CliHost::AskOnTerminal(const std::string& text) {
  for (;;) {
    WriteAll(STDERR_FILENO, text + " [y]es/[n]o/[a]ll/[c]ancel? ");
    std::string reply;
    ReadResult read = ReadStdinLine(reply);
    if (read != ReadResult::Line) {
      ErrorLine("");
      return BoxAnswer::Cancel;
    }
    std::string word;
    for (char c : reply) {
      if (!std::isspace(static_cast<unsigned char>(c))) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    if (word == "y" || word == "yes") return BoxAnswer::Yes;
    if (word == "n" || word == "no") return BoxAnswer::No;
    if (word == "a" || word == "all") return BoxAnswer::All;
    if (word == "c" || word == "cancel") return BoxAnswer::Cancel;
  }
}

void CliHost::ProcessMessages() {
  if (results_) results_->Flush();
  if (state_ && CancelRequested()) {
    // What the Cancel button does: stop the pass, drop a pending pause.
    state_->StopFlag = 1;
    state_->PauseRemaining = 0;
    if (AbandonRequested()) state_->AbandonFile = true;
  }
}

void CliHost::ShowResultsWindow() {
  if (results_) results_->FlushAll();
}

void CliHost::Notice(const std::string& text) {
  if (results_) results_->Flush();
  ErrorLine(DisplayText(text));
}

}  // namespace sumbra::cli
