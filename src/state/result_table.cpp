#include "state/result_table.h"

#include <algorithm>

#include "platform/sjis.h"

namespace sumbra {

ResultTable::ResultTable() {
  rows_.resize(1);
  rows_[0] = {sjis::Cp932("ファイル名"), sjis::Cp932("日付け"), sjis::Cp932("ｻｲｽﾞ(Byte)"),
              sjis::Cp932("属性")};
}

void ResultTable::SetRowCount(int rows) {
  row_count_ = rows;
  changed_.Notify(-1);
}

void ResultTable::ShowRows(int rows) {
  SetRowCount(rows);
  shown_.Notify();
}

const std::string& ResultTable::Cell(int column, int row) const {
  static const std::string empty;
  if (row < 0 || row >= WrittenRows() || column < 0 || column >= kColumns) return empty;
  return rows_[row][column];
}

void ResultTable::SetCell(int column, int row, std::string text) {
  if (row < 0 || column < 0 || column >= kColumns) return;
  if (row >= WrittenRows()) {
    if (text.empty()) return;  // an unwritten cell already reads as empty
    rows_.resize(row + 1);
  }
  rows_[row][column] = std::move(text);
  changed_.Notify(row);
}

void ResultTable::ClearRows(int first, int end) {
  first = std::max(first, 1);  // the title row is never cleared
  end = std::min(end, WrittenRows());
  if (first >= end) return;
  for (int row = first; row < end; ++row) rows_[row] = {};
  // Drop the empty rows at the end, so storage keeps following the rows that hold text.
  auto is_empty = [](const auto& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
  };
  while (rows_.size() > 1 && is_empty(rows_.back())) rows_.pop_back();
  changed_.Notify(-1);
}

}  // namespace sumbra
