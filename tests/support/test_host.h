// The one test double of the core: a host that answers message boxes from a queue and
// records everything the core asked of it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "state/host.h"

namespace sumbra::testing {

struct ShownBox {
  std::string text;  // CP932
  BoxStyle style;
  BoxButtons buttons;
};

class TestHost : public Host {
 public:
  // Answers given in order; a box shown with none left is counted in unexpected_boxes and
  // answered Cancel where offered, else Ok.
  std::deque<BoxAnswer> answers;
  std::vector<ShownBox> boxes;
  int unexpected_boxes = 0;

  std::string mask = "*.*";          // Edit1, CP932
  std::function<void()> on_process;  // runs inside each ProcessMessages
  int process_calls = 0;
  int results_shown = 0;
  int script_window_hidden = 0;
  std::vector<std::string> notices;
  std::vector<std::string> failure_reasons;  // CP932, one per failure told

  BoxAnswer MessageBox(const std::string& text, BoxStyle style, BoxButtons buttons) override {
    boxes.push_back({text, style, buttons});
    if (!answers.empty()) {
      BoxAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    ++unexpected_boxes;
    return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
  }
  void Failure(const std::string& text, const std::string& reason) override {
    failure_reasons.push_back(reason);
    Host::Failure(text, reason);  // the described box, recorded with the others
  }
  void ProcessMessages() override {
    ++process_calls;
    if (on_process) on_process();
  }
  std::string MaskText() const override { return mask; }
  void ShowResultsWindow() override { ++results_shown; }
  void HideScriptWindow() override { ++script_window_hidden; }
  void Notice(const std::string& text) override { notices.push_back(text); }
};

}  // namespace sumbra::testing
