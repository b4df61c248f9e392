#include "cli/result_stream.h"

#include <unistd.h>

#include <algorithm>

#include "cli/cancel.h"
#include "cli/display_text.h"
#include "cli/terminal.h"
#include "platform/sjis.h"

namespace sumbra::cli {

namespace {

// Width of the file name column in aligned text: the grid gives the name 320 of its 560
// pixels, about 45 characters beside the 14 of the date. CP932 bytes are display cells
// (a double-byte character is full width), so the byte count is the width.
constexpr std::size_t kNameWidth = 45;
constexpr std::size_t kDateWidth = 14;
constexpr std::size_t kSizeWidth = 12;
// What a pipe takes in one go on Linux by default is 64 KiB too.
constexpr std::size_t kBlockBytes = 64 * 1024;

void PadTo(std::string& cp932, std::size_t width) {
  if (cp932.size() < width) cp932.append(width - cp932.size(), ' ');
}

std::string AlignedLine(const std::string& name, const std::string& date, const std::string& size,
                        const std::string& attr) {
  std::string line = name;
  if (date.empty() && size.empty() && attr.empty()) return line;  // a message line
  PadTo(line, kNameWidth);
  line += "  ";
  std::string date_cell = date;
  PadTo(date_cell, kDateWidth);
  line += date_cell + "  ";
  std::string size_cell = size;
  PadTo(size_cell, kSizeWidth);
  line += size_cell + "  " + attr;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

ResultStream::ResultStream(Session& session, OutputFormat format, ProgressLine& progress)
    : session_(session), format_(format), progress_(progress), terminal_(StdoutIsTerminal()) {
  cell_changes_ = session_.results.Subscribe([this](int row) {
    // A row printed in place that is written again is a new row: it is printed again once
    // complete.
    if (row == in_place_printed_) in_place_printed_ = 0;
    Gather();
  });
  recent_changes_ = session_.recent.Subscribe([this] { Gather(); });
  // Where the results window would come up, the row written in place is printed too.
  shown_ = session_.results.SubscribeShow([this] { FlushAll(); });
}

// An exception or an early return on the way out must not take the last rows with it.
ResultStream::~ResultStream() { Write(); }

void ResultStream::Flush() {
  Gather();
  Write();
}

void ResultStream::Gather() {
  const int cursor = session_.state.ResultRow;
  // ClearResults set the cursor back: the next rows written are new ones.
  if (cursor < next_row_) {
    next_row_ = cursor;
    in_place_printed_ = 0;
  }
  if (in_place_printed_ != 0 && in_place_printed_ < cursor) {
    // The cursor moved past the row printed in place without writing it again: it is not
    // printed twice.
    next_row_ = std::max(next_row_, in_place_printed_ + 1);
    in_place_printed_ = 0;
  }
  while (next_row_ < cursor) Add(next_row_++);
  // A row once taken is never read again here: the table gives its room back, so a run of a
  // million files needs no more memory than one of ten.
  session_.results.ReleaseRowsBefore(next_row_);
  if (terminal_ || gathered_.size() >= kBlockBytes) Write();
}

void ResultStream::FlushAll() {
  Gather();
  const int cursor = session_.state.ResultRow;
  if (in_place_printed_ != cursor) {
    for (int column = 0; column < ResultTable::kColumns; ++column) {
      if (!session_.results.Cell(column, cursor).empty()) {
        Add(cursor);
        in_place_printed_ = cursor;
        break;
      }
    }
  }
  Write();
}

std::string ResultStream::FormatRow(int row) const {
  const ResultTable& table = session_.results;
  std::string line;
  if (format_ == OutputFormat::Tsv) {
    for (int column = 0; column < ResultTable::kColumns; ++column) {
      if (column > 0) line += '\t';
      line += DisplayText(table.Cell(column, row));
    }
  } else {
    line = DisplayText(AlignedLine(table.Cell(kNameColumn, row), table.Cell(kDateColumn, row),
                                   table.Cell(kSizeColumn, row), table.Cell(kAttrColumn, row)));
  }
  line += '\n';
  return line;
}

void ResultStream::Add(int row) {
  if (output_failed_) return;
  if (format_ == OutputFormat::Text && !header_written_) {
    const ResultTable& table = session_.results;
    gathered_ += DisplayText(AlignedLine(table.Cell(kNameColumn, 0), table.Cell(kDateColumn, 0),
                                         table.Cell(kSizeColumn, 0), table.Cell(kAttrColumn, 0)));
    gathered_ += '\n';
    header_written_ = true;
  }
  gathered_ += FormatRow(row);
}

void ResultStream::Write() {
  if (gathered_.empty() || output_failed_) return;
  const bool hidden = terminal_ && progress_.Hide();
  const bool written = WriteAll(STDOUT_FILENO, gathered_);
  gathered_.clear();
  if (hidden) progress_.Restore();
  if (!written) {
    // Nobody reads the results any more (a closed pipe): stop after the file in hand rather
    // than go on changing files whose report is lost.
    output_failed_ = true;
    ErrorLine("sumbra-cli: 結果を書き込めなくなったので中止します");
    RequestCancel();
  }
}

}  // namespace sumbra::cli
