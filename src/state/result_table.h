// The result table of the results window (StringGrid1): four text columns, row 0 the titles.
// A cell may be written in any row, also past the row count; the row count only decides how
// many rows are shown. Storage grows with the rows written, never with the row count, and a
// front end that keeps no rows (the command line prints them) gives them back once printed.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "state/row_store.h"
#include "state/subscribers.h"

namespace sumbra {

// The columns by what they hold. A message line (a script line, a summary) has its text in
// the name column and leaves the other three as they were.
enum ResultColumn : int {
  kNameColumn = 0,  // the path, or a message line
  kDateColumn = 1,  // "yy-mm-dd hh:nn"
  kSizeColumn = 2,  // 12 characters, dash-filled on the left
  kAttrColumn = 3,  // 'S', 'H', 'R' or blanks
};

class ResultTable {
 public:
  static constexpr int kColumns = RowStore::kCells;
  static constexpr int kInitialRowCount = 10000;

  ResultTable();

  int RowCount() const { return row_count_; }
  void SetRowCount(int rows);
  // Sets the row count and hands the table over to be looked at: the results window comes
  // up, the command line prints what it still holds back.
  void ShowRows(int rows);

  // The empty text for a cell never written.
  std::string Cell(int column, int row) const;
  void SetCell(int column, int row, std::string_view text);
  // Writes the four cells of a row at once (one change told).
  void SetRow(int row, const RowStore::Cells& cells);
  // Rows that may hold text: every row at or past this one is empty.
  int WrittenRows() const { return rows_.Begin() == rows_.End() ? 1 : rows_.End(); }
  // Rows 1 to row - 1 read as empty from now on, without a change told: for a front end that
  // has printed them and never shows them again.
  void ReleaseRowsBefore(int row) { rows_.EraseBefore(row); }
  // Empties every cell of rows first to end - 1. Only rows that hold text are touched, so
  // clearing a range of 10,000 rows costs what was written, not the range.
  void ClearRows(int first, int end);

  using ChangeSubscription = Subscribers<int>::Subscription;
  using ShowSubscription = Subscribers<>::Subscription;
  // Told after a cell changes (its row), or with -1 after the row count changes or a range
  // of rows was cleared (redraw every row).
  [[nodiscard]] ChangeSubscription Subscribe(std::function<void(int row)> callback) {
    return changed_.Subscribe(std::move(callback));
  }
  // Told after ShowRows, once the row count is set.
  [[nodiscard]] ShowSubscription SubscribeShow(std::function<void()> callback) {
    return shown_.Subscribe(std::move(callback));
  }

 private:
  std::array<std::string, kColumns> titles_;  // row 0, CP932
  RowStore rows_;                             // rows 1 on, CP932
  int row_count_ = kInitialRowCount;
  Subscribers<int> changed_;
  Subscribers<> shown_;
};

}  // namespace sumbra
