// The one test double of the core: a host that answers its questions from a queue and
// records everything the core asked of it, each question in the form of the box a window
// would show for it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "state/box_kind.h"
#include "state/host.h"

namespace sumbra::testing {

struct ShownBox {
  std::string text;  // CP932
  BoxStyle style;
  BoxButtons buttons;
};

class TestHost : public Host {
 public:
  // Answers given in order, one per question or message; a box shown with none left is
  // counted in unexpected_boxes and answered Cancel where offered, else Ok.
  std::deque<BoxAnswer> answers;
  std::vector<ShownBox> boxes;
  int unexpected_boxes = 0;

  std::string mask = "*.*";                        // Edit1, CP932
  std::function<void()> on_process;                // runs inside each ProcessMessages
  std::function<void(const std::string&)> on_box;  // runs as each box is shown, with its text
  int process_calls = 0;
  std::vector<std::string> notices;
  std::vector<RunProgress> progress;         // every report, in order
  std::vector<std::string> failure_reasons;  // CP932, one per failure told
  std::vector<FailureRecord> failures;       // the same failures, whole

  ReadOnlyAnswer AskReadOnly(const std::string& text) override {
    switch (Show(text, BoxStyle::Confirmation, BoxButtons::YesNoCancelAll)) {
      case BoxAnswer::Yes:
        return ReadOnlyAnswer::Yes;
      case BoxAnswer::No:
        return ReadOnlyAnswer::No;
      case BoxAnswer::All:
        return ReadOnlyAnswer::All;
      case BoxAnswer::Ok:
      case BoxAnswer::Cancel:
        break;
    }
    return ReadOnlyAnswer::Cancel;
  }
  bool Confirm(const std::string& text) override {
    return Show(text, BoxStyle::Confirmation, BoxButtons::OkCancel) != BoxAnswer::Cancel;
  }
  void Inform(const std::string& text) override {
    Show(text, BoxStyle::Confirmation, BoxButtons::Ok);
  }
  void Error(const std::string& text) override { Show(text, BoxStyle::Error, BoxButtons::Ok); }
  void Failure(const FailureRecord& failure) override {
    failure_reasons.push_back(failure.reason);
    failures.push_back(failure);
    Host::Failure(failure);  // the described box, recorded with the others
  }
  void ProcessMessages() override {
    ++process_calls;
    if (on_process) on_process();
  }
  std::string MaskText() const override { return mask; }
  void Notice(const std::string& text) override { notices.push_back(text); }
  void Progress(const RunProgress& report) override { progress.push_back(report); }

 private:
  BoxAnswer Show(const std::string& text, BoxStyle style, BoxButtons buttons) {
    boxes.push_back({text, style, buttons});
    if (on_box) on_box(text);
    if (!answers.empty()) {
      BoxAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    ++unexpected_boxes;
    return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
  }
};

}  // namespace sumbra::testing
