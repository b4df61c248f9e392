// The four status lines on stderr.
#pragma once

#include <string>

#include "cli/result_stream.h"
#include "state/session.h"

namespace sumbra::cli {

// Which status lines reach stderr.
enum class StatusShown {
  All,          // stderr is a file or a pipe: the whole course of the run, for a log
  NotRepeated,  // a terminal: not the lines that the rows or the progress line show already
  ErrorsOnly,   // --quiet
};

// Copies each change of a status line's text to stderr as one line, as the labels of the
// main window would show it. Colour changes and emptied lines are not repeated, nor the
// "done" line of a script, which names the line that was shown running just before.
//
// On a terminal the lines of the running colour (the folder or the script line in hand) are
// what the progress line shows, and those of the done colour (a summary, a folder made) are
// the rows on stdout word for word: only the others are written there. A line of the error
// colour is written however quiet the run.
class StatusEcho {
 public:
  // Rows written before a status change are printed before it, so a terminal or a log that
  // takes both streams keeps their order; a change of the folder in hand writes the rows of
  // the folder before it in any case.
  StatusEcho(Session& session, ResultStream& results, StatusShown shown);
  StatusEcho(const StatusEcho&) = delete;
  StatusEcho& operator=(const StatusEcho&) = delete;

 private:
  void Changed(int label);
  bool Written(StatusColor color) const;

  Session& session_;
  ResultStream& results_;
  StatusShown shown_lines_;
  std::string shown_[4];  // CP932, the text last echoed per label
  StatusLines::Subscription changes_;
};

}  // namespace sumbra::cli
