// The four status lines of the main window (Label6 to Label9): a background colour and a
// text each. Plain data; the window draws it, tests read it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "state/subscribers.h"

namespace sumbra {

enum class StatusColor { Neutral, Running, Done, Error, Notice };

// The lines by the number of their label, which is how the window, the users' notes and the
// change signal name them.
enum StatusLabel : int {
  kPassLine = 6,           // Label6: what the transfer pass does, then its summary's first half
  kSummaryLine = 7,        // Label7: the second half of the pass's summary
  kScriptDoneLine = 8,     // Label8: the script line just done
  kScriptRunningLine = 9,  // Label9: the script line running
};

struct StatusLine {
  StatusColor Color = StatusColor::Neutral;
  std::string Text;  // CP932
};

class StatusLines {
 public:
  // label is a StatusLabel, 6 to 9, as the labels are named.
  const StatusLine& Label(int label) const { return lines_.at(label - kPassLine); }
  void Set(int label, StatusColor color, std::string text) {
    auto& line = lines_.at(label - kPassLine);
    line.Color = color;
    line.Text = std::move(text);
    Changed(label);
  }
  void SetText(int label, std::string text) {
    lines_.at(label - kPassLine).Text = std::move(text);
    Changed(label);
  }
  void SetColor(int label, StatusColor color) {
    lines_.at(label - kPassLine).Color = color;
    Changed(label);
  }

  using Subscription = Subscribers<int>::Subscription;
  // Told the label number after every change.
  [[nodiscard]] Subscription Subscribe(std::function<void(int label)> callback) {
    return changed_.Subscribe(std::move(callback));
  }

 private:
  void Changed(int label) { changed_.Notify(label); }
  std::array<StatusLine, 4> lines_;
  Subscribers<int> changed_;
};

}  // namespace sumbra
