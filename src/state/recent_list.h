// The recent list of the main window (ListBox1): the last lines written, oldest first.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::string> lines_;  // CP932
};

}  // namespace sumbra
