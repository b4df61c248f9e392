// The recent list of the main window (ListBox1): the last lines written, oldest first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "state/subscribers.h"

namespace sumbra {

class RecentList {
 public:
  const std::vector<std::string>& Lines() const { return lines_; }
  void Append(std::string line) {
    lines_.push_back(std::move(line));
    Changed();
  }
  void RemoveFirst() {
    if (!lines_.empty()) lines_.erase(lines_.begin());
    Changed();
  }
  void Clear() {
    lines_.clear();
    Changed();
  }

  using Subscription = Subscribers<>::Subscription;
  // Told after every change.
  [[nodiscard]] Subscription Subscribe(std::function<void()> callback) {
    return changed_.Subscribe(std::move(callback));
  }

 private:
  void Changed() { changed_.Notify(); }
  std::vector<std::string> lines_;  // CP932
  Subscribers<> changed_;
};

}  // namespace sumbra
