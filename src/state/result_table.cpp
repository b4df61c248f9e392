/*
 * Keeps the titles in an array of their own and passes the rows below to the row store, so title
 * writes never reach the store. Writes change the data first and notify afterwards, so a
 * subscriber reading back through Cell sees the new text.
 */
#include "state/result_table.h"

#include <algorithm>

#include "platform/sjis.h"

namespace sumbra {

ResultTable::ResultTable()
    : titles_{sjis::Cp932("ファイル名"), sjis::Cp932("日付け"), sjis::Cp932("ｻｲｽﾞ(Byte)"),
              sjis::Cp932("属性")} {}

void ResultTable::SetRowCount(int rows) {
  row_count_ = rows;
  changed_.Notify(-1);
}

void ResultTable::ShowRows(int rows) {
  SetRowCount(rows);
  shown_.Notify();
}

std::string ResultTable::Cell(int column, int row) const {
  if (column < 0 || column >= kColumns) return {};
  if (row == 0) return titles_[column];
  return std::string(rows_.Row(row)[column]);
}

void ResultTable::SetCell(int column, int row, std::string_view text) {
  if (row < 0 || column < 0 || column >= kColumns) return;
  if (row == 0) {
    titles_[column] = text;
  } else {
    if (text.empty() && row >= WrittenRows()) return;  // an unwritten cell already reads as empty
    // The three untouched cells are views into the store itself; Put copies them before it
    // releases the old row.
    RowStore::Cells cells = rows_.Row(row);
    if (cells[column] != text) {
      cells[column] = text;
      rows_.Put(row, cells);
    }
  }
  changed_.Notify(row);
}

void ResultTable::SetRow(int row, const RowStore::Cells& cells) {
  if (row <= 0) {
    for (int column = 0; column < kColumns; ++column) SetCell(column, row, cells[column]);
    return;
  }
  rows_.Put(row, cells);
  changed_.Notify(row);
}

// With nothing stored WrittenRows gives 1, so the call returns without telling a change. With rows
// 40 to 42 stored, clearing 1 to 10000 visits just those three.
void ResultTable::ClearRows(int first, int end) {
  first = std::max(first, 1);  // the title row is never cleared
  end = std::min(end, WrittenRows());
  if (first >= end) return;
  for (int row = std::max(first, rows_.Begin()); row < end; ++row) rows_.Erase(row);
  // Storage keeps following the rows that hold text.
  rows_.Trim();
  changed_.Notify(-1);
}

}  // namespace sumbra
