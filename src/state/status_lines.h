// The four status lines of the main window (Label6 to Label9): a background colour and a
// text each. Plain data; the window draws it, tests read it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "state/subscribers.h"

namespace sumbra {

enum class StatusColor { Neutral, Running, Done, Error, Notice };

struct StatusLine {
  StatusColor Color = StatusColor::Neutral;
  std::string Text;  // CP932
};

class StatusLines {
 public:
  // label is 6, 7, 8 or 9, as the labels are named.
  const StatusLine& Label(int label) const { return lines_.at(label - 6); }
  void Set(int label, StatusColor color, std::string text) {
    auto& line = lines_.at(label - 6);
    line.Color = color;
    line.Text = std::move(text);
    Changed(label);
  }
  void SetText(int label, std::string text) {
    lines_.at(label - 6).Text = std::move(text);
    Changed(label);
  }
  void SetColor(int label, StatusColor color) {
    lines_.at(label - 6).Color = color;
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
