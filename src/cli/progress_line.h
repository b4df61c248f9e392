// The progress line of a run on a terminal: one line on stderr, rewritten in place (a
// carriage return, the text, an erase to the line's end) with the files and bytes done, how
// far the file in hand is copied, the files per second and what the pass is at, the text of
// the running status line. Anything else written to stderr takes it away first, and it comes
// back with the next report, so it never ends up inside a message, a prompt or a row.
#pragma once

#include <cstdint>
#include <string>

#include "engine/progress_throttle.h"
#include "state/run_progress.h"
#include "state/session.h"

namespace sumbra::cli {

class ProgressLine {
 public:
  // shown: stderr is a terminal and the run was not asked to be quiet; otherwise nothing is
  // ever drawn.
  ProgressLine(const Session& session, bool shown);
  // The terminal is left with no half line on it.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws the figures, at most about ten times a second.
  void Show(const RunProgress& progress);
  // Takes the line away; true when one was drawn.
  bool Hide();
  // Draws the last text again after a Hide (rows went to the same terminal).
  void Restore();

 private:
  std::string Text(const RunProgress& progress, ProgressThrottle::Clock::time_point now) const;
  void Draw();

  const Session& session_;
  const bool enabled_;
  ProgressThrottle throttle_;
  bool started_ = false;
  ProgressThrottle::Clock::time_point start_{};
  std::int64_t last_files_ = 0;
  std::string text_;  // UTF-8, cut to the terminal's width
  bool drawn_ = false;
};

}  // namespace sumbra::cli
