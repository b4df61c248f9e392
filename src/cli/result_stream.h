// Writes the rows of the result table to stdout as the core writes them.
//
// A row is complete once ResultRow has moved past it: AddResultRow writes its four cells one
// by one and only then advances, so a row is never printed half written. The listing writes
// its summary into row ResultRow without advancing; that row is printed when the results
// window would come up, and at the end.
#pragma once

#include <string>

#include "state/session.h"

namespace sumbra::cli {

enum class OutputFormat { Text, Tsv };

class ResultStream {
 public:
  ResultStream(Session& session, OutputFormat format);
  ResultStream(const ResultStream&) = delete;
  ResultStream& operator=(const ResultStream&) = delete;

  // Prints every complete row not printed yet.
  void Flush();
  // Also prints a row written in place at ResultRow (the listing's summary).
  void FlushAll();

 private:
  void Print(int row);
  std::string FormatRow(int row) const;

  Session& session_;
  OutputFormat format_;
  int next_row_ = 1;          // first row not printed yet
  int in_place_printed_ = 0;  // the row at ResultRow already printed in place, 0 for none
  bool header_written_ = false;
  bool output_failed_ = false;
  ResultTable::ChangeSubscription cell_changes_;
  RecentList::Subscription recent_changes_;
  ResultTable::ShowSubscription shown_;
};

}  // namespace sumbra::cli
