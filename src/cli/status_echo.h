// The four status lines on stderr.
#pragma once

#include <string>

#include "cli/result_stream.h"
#include "state/session.h"

namespace sumbra::cli {

// Copies each change of a status line's text to stderr as one line, as the labels of the
// main window would show it. Colour changes and emptied lines are not repeated, nor the
// "done" line of a script, which names the line that was shown running just before.
class StatusEcho {
 public:
  // Rows written before a status change are printed before it, so a terminal or a log that
  // takes both streams keeps their order.
  StatusEcho(Session& session, ResultStream& results);
  StatusEcho(const StatusEcho&) = delete;
  StatusEcho& operator=(const StatusEcho&) = delete;

 private:
  void Changed(int label);

  Session& session_;
  ResultStream& results_;
  std::string shown_[4];  // CP932, the text last echoed per label
  StatusLines::Subscription changes_;
};

}  // namespace sumbra::cli
