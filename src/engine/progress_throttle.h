// Keeps progress reports to about ten a second, however many files or chunks go by: drawing
// a status line per file would cost a pass of small files more than the files themselves.
#pragma once

#include <chrono>

namespace sumbra {

class ProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

  // True when a report is due at now: the first one, then one per interval. A forced report
  // (the end of a pass) starts the interval again.
  bool Due(Clock::time_point now, bool force = false) {
    if (!force && reported_ && now - last_ < kInterval) return false;
    last_ = now;
    reported_ = true;
    return true;
  }

 private:
  Clock::time_point last_{};
  bool reported_ = false;
};

}  // namespace sumbra
