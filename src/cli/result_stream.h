// Writes the rows of the result table to stdout as the core writes them.
//
// On a terminal each row goes out as soon as it is complete. Into a file or a pipe the rows
// are gathered and written in blocks: at about 64 KiB, at the end of each folder, at each
// progress report (about ten a second), before anything is written to stderr, and at the
// end, whichever way the run ends; a write per row made a pass of many small files spend
// most of its time in write calls.
//
// A row once taken is given back by the table: the command line holds only the rows not
// printed yet, however many a run writes.
//
// A row is complete once ResultRow has moved past it: AddResultRow writes its four cells one
// by one and only then advances, so a row is never printed half written. The listing writes
// its summary into row ResultRow without advancing; that row is printed when the results
// window would come up, and at the end.
#pragma once

#include <string>

#include "cli/progress_line.h"
#include "state/session.h"

namespace sumbra::cli {

enum class OutputFormat { Text, Tsv };

class ResultStream {
 public:
  // progress: the line that rows on the same terminal take away first and draw again after.
  ResultStream(Session& session, OutputFormat format, ProgressLine& progress);
  // Writes what is still gathered.
  ~ResultStream();
  ResultStream(const ResultStream&) = delete;
  ResultStream& operator=(const ResultStream&) = delete;

  // Writes every complete row not written yet.
  void Flush();
  // Also writes a row written in place at ResultRow (the listing's summary).
  void FlushAll();

 private:
  // Takes every complete row not taken yet; on a terminal, or once a block is full, writes.
  void Gather();
  void Add(int row);
  void Write();
  std::string FormatRow(int row) const;

  Session& session_;
  OutputFormat format_;
  ProgressLine& progress_;
  const bool terminal_;
  std::string gathered_;      // UTF-8 rows not written yet
  int next_row_ = 1;          // first row not printed yet
  int in_place_printed_ = 0;  // the row at ResultRow already printed in place, 0 for none
  bool header_written_ = false;
  bool output_failed_ = false;
  ResultTable::ChangeSubscription cell_changes_;
  RecentList::Subscription recent_changes_;
  ResultTable::ShowSubscription shown_;
};

}  // namespace sumbra::cli
