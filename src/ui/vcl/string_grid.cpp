/*
 * Feeds a table view straight from a ResultTable and tells the view what to repaint. The table's
 * change callback arrives in TableChanged: a new row count goes to the view at once, while
 * single-row writes gather in one range that FlushChanges sends when a timer fires. Table row 0 is
 * the header, so model row r reads table row r + 1. The grid on top reads its text back through
 * the model for tooltips and for copying whole rows.
 */
#include "ui/vcl/string_grid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <set>

#include "ui/draw_coalescer.h"

#include "ui/qt_text.h"

namespace sumbra::ui {

ResultTableModel::ResultTableModel(ResultTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  // The title row is not counted, and a table without rows gives 0 rather than -1.
  shown_rows_ = std::max(0, table_.RowCount() - 1);
  flush_.setSingleShot(true);
  flush_.setInterval(DrawCoalescer::kIntervalMs);
  connect(&flush_, &QTimer::timeout, this, &ResultTableModel::FlushChanges);
  changes_ = table_.Subscribe([this](int row) { TableChanged(row); });
}

// Resets the range to empty before it signals, so a row written meanwhile opens a new range. Table
// rows 3 to 7 go out as model rows 2 to 6. It stops the timer too, as it can be called ahead of
// the timeout.
void ResultTableModel::FlushChanges() {
  flush_.stop();
  const int first = std::exchange(changed_first_, 1);
  const int last = std::min(std::exchange(changed_last_, 0), shown_rows_);
  if (first > last) return;
  emit dataChanged(index(first - 1, 0), index(last - 1, ResultTable::kColumns - 1));
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : shown_rows_;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ResultTable::kColumns;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const std::string& cell = table_.Cell(index.column(), index.row() + 1);
  if (cell.empty()) return {};
  return FromCp932(cell);
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return FromCp932(table_.Cell(section, 0));
  return section + 1;
}

// A negative row stands for a change of the whole table, 0 for the title row, and a positive one
// for a single data row.
void ResultTableModel::TableChanged(int row) {
  if (row < 0) {
    // Pending rows are told first, while shown_rows_ is still the count they were recorded
    // against.
    FlushChanges();
    // The row count changed, or a range of rows was cleared: every shown row may differ.
    int rows = std::max(0, table_.RowCount() - 1);
    if (rows == shown_rows_) {
      if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, ResultTable::kColumns - 1));
      return;
    }
    if (rows > shown_rows_) {
      // Both ends are inclusive: growing from 3 to 5 rows inserts 3 to 4. shown_rows_ has to
      // change between the begin and end calls, since rowCount answers from it.
      beginInsertRows({}, shown_rows_, rows - 1);
      shown_rows_ = rows;
      endInsertRows();
    } else {
      // Shrinking from 5 to 3 rows removes 3 to 4.
      beginRemoveRows({}, rows, shown_rows_ - 1);
      shown_rows_ = rows;
      endRemoveRows();
    }
    return;
  }
  if (row == 0) {
    emit headerDataChanged(Qt::Horizontal, 0, ResultTable::kColumns - 1);
    return;
  }
  if (row > shown_rows_) return;  // written past the shown rows: seen once the count grows
  // Later writes only widen the range: rows 4, 9 and 6 give 4 to 9, which covers untouched rows
  // between them as well.
  if (changed_first_ > changed_last_) {
    changed_first_ = changed_last_ = row;
  } else {
    changed_first_ = std::min(changed_first_, row);
    changed_last_ = std::max(changed_last_, row);
  }
  // A running timer is not restarted, or steady writing would keep putting the repaint off.
  if (!flush_.isActive()) flush_.start();
}

TStringGrid::TStringGrid(ResultTable& table, QWidget* parent)
    : QTableView(parent), model_(new ResultTableModel(table, this)) {
  setObjectName(QStringLiteral("StringGrid1"));
  setModel(model_);
  setShowGrid(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TStringGrid::SetColumnWidths(const int (&widths)[ResultTable::kColumns]) {
  for (int c = 0; c < ResultTable::kColumns; ++c) setColumnWidth(c, widths[c]);
}

void TStringGrid::SetDefaultRowHeight(int pixels) {
  // With a face 14 pixels high, a designed height of 12 becomes 16.
  int fits = QFontMetrics(font()).height() + 2;
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(std::max(pixels, fits));
}

QString TStringGrid::CutText(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return {};
  // The item views draw a cell's text inside a margin of the focus frame plus one pixel on
  // either side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  // A column 100 pixels wide with a margin of 3 leaves 94 for the text: a text of 94 fits, one of
  // 95 is cut.
  const int room = visualRect(index).width() - 2 * margin;
  return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

namespace {

// A control character (a tab or line break in a host file name) in caret notation, so one
// row stays one line of four columns when it is pasted.
QString OneLineCell(const QString& text) {
  QString line;
  line.reserve(text.size());
  for (const QChar ch : text) {
    const char16_t code = ch.unicode();
    if (code < 0x20 || code == 0x7F) {
      line += QLatin1Char('^');
      line += QChar(static_cast<char16_t>(code ^ 0x40));
    } else {
      line += ch;
    }
  }
  return line;
}

}  // namespace

QString TStringGrid::SelectedRowsText() const {
  // The set merges cells of the same row and puts the rows in order from top to bottom.
  std::set<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.insert(index.row());
  if (rows.empty() && currentIndex().isValid()) rows.insert(currentIndex().row());
  QString text;
  for (int row : rows) {
    for (int column = 0; column < ResultTable::kColumns; ++column) {
      if (column > 0) text += QLatin1Char('\t');
      text += OneLineCell(model_->index(row, column).data(Qt::DisplayRole).toString());
    }
    text += QLatin1Char('\n');
  }
  return text;
}

bool TStringGrid::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = CutText(index);
  if (text.isEmpty()) {
    // Takes away a tooltip still showing for another cell.
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
  }
  // Handled in both cases, so the base view never shows a tooltip of its own.
  return true;
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  // The view's own copy takes the current cell alone; a results table is copied by rows.
  if (event->matches(QKeySequence::Copy)) {
    const QString text = SelectedRowsText();
    // With no row to copy, the clipboard keeps what it had.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace sumbra::ui
