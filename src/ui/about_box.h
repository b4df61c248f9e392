// The about box: the program's name and version; O.K hides it, and it is shown again as it is.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace sumbra::ui {

class TFormV : public QDialog {
  Q_OBJECT

 public:
  explicit TFormV(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;        // "Sumbra.exe "
  QLabel* Label2 = nullptr;        // "Ver 2.00"
  QPushButton* Button1 = nullptr;  // O.K

  // Shows the box centred on the screen and raises it (again, when it is open already).
  void ShowBox();
  void Button1Click();
};

}  // namespace sumbra::ui
