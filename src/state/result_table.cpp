#include "state/result_table.h"

#include "platform/sjis.h"

namespace sumbra {

ResultTable::ResultTable() {
  rows_.resize(1);
  rows_[0] = {sjis::Cp932("ファイル名"), sjis::Cp932("日付け"), sjis::Cp932("ｻｲｽﾞ(Byte)"),
              sjis::Cp932("属性")};
}

void ResultTable::SetRowCount(int rows) {
  row_count_ = rows;
  if (OnChange) OnChange(-1);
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
  if (OnChange) OnChange(row);
}

}  // namespace sumbra
