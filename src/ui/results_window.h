// The results window (TForm5): the result table of the last run or listing, in a grid.
#pragma once

#include <QPushButton>
#include <QSize>
#include <QWidget>

#include "state/session.h"
#include "ui/vcl/string_grid.h"

namespace sumbra::ui {

class TForm5 : public QWidget {
  Q_OBJECT
 public:
  // screen: the size the window is placed on (the primary screen in the program).
  TForm5(Session& session, QSize screen, QWidget* parent = nullptr);

  TStringGrid* StringGrid1;
  QPushButton* Button1;

  // Brings the window up (to the front when open already) with the keyboard in the table.
  // The window does so by itself whenever the table is handed over to be shown.
  void ShowAndFocus();

 public slots:
  void Button1Click();

 private:
  void FormCreate(QSize screen);

  Session& s_;
  ResultTable::ShowSubscription shown_;
};

}  // namespace sumbra::ui
