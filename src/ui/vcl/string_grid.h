// The result grid: a view over the core ResultTable. Row 0 of the table is the title row and
// shows as the header; the table's row count decides how many data rows the view has. No
// per-cell items: a run of 40,000 files costs the table's strings and nothing more.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QTimer>

#include "state/result_table.h"

namespace sumbra::ui {

class ResultTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Listens to the table's changes for as long as the model lives.
  explicit ResultTableModel(ResultTable& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Tells the view of the rows written since it last heard, in one range.
  void FlushChanges();

 private:
  void TableChanged(int row);

  ResultTable& table_;
  int shown_rows_ = 0;  // the row count the view was last told about
  // Rows written and not yet told (first > last: none). A run writes a row per file; telling
  // the view once per interval keeps it from repainting per file.
  int changed_first_ = 1;
  int changed_last_ = 0;
  QTimer flush_;
  ResultTable::ChangeSubscription changes_;
};

// StringGrid1: a grid that only shows (no editing, no sizing or moving, one cell selected).
class TStringGrid : public QTableView {
  Q_OBJECT
 public:
  TStringGrid(ResultTable& table, QWidget* parent = nullptr);

  ResultTableModel* Model() const { return model_; }
  void SetColumnWidths(const int (&widths)[ResultTable::kColumns]);
  // The designed row height, raised where the face would not fit in it.
  void SetDefaultRowHeight(int pixels);

  // The cell's whole text when its column cuts it, else empty: what its tooltip shows.
  QString CutText(const QModelIndex& index) const;
  // The selected rows (the current cell's row when nothing is selected) as Ctrl+C copies
  // them: the four columns of each row tab-separated, one line per row.
  QString SelectedRowsText() const;

 protected:
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ResultTableModel* model_;
};

}  // namespace sumbra::ui
