// The about box: the program's name and version, and O.K.
#include "ui/about_box.h"

#include "sumbra_version.h"
#include "ui/fixed_dialog.h"

namespace sumbra::ui {

TFormV::TFormV(QWidget* parent) : QDialog(parent) {
  SetUpFixedDialog(this, QStringLiteral("FormV"), QStringLiteral("バージョン情報"), 260, 110);

  Label1 = new QLabel(QStringLiteral("Sumbra.exe "), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont name_font(QStringLiteral("DejaVu Serif"));
  name_font.setStyleHint(QFont::Serif);
  name_font.setPixelSize(24);
  name_font.setBold(true);
  name_font.setItalic(true);
  Label1->setFont(name_font);
  Label1->setGeometry(20, 18, 160, 36);

  Label2 = new QLabel(QStringLiteral("Ver 2.00"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(186, 33, 66, 18);
  // The box has no room beside "Ver 2.00", which stays as users know it; the build's own
  // version, the one --version and the package show, is in the tooltip.
  Label2->setToolTip(QStringLiteral("Sumbra %1").arg(QLatin1String(kVersion)));

  Button1 = new QPushButton(QStringLiteral("O.K"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(103, 70, 54, 24);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TFormV::Button1Click);
}

void TFormV::ShowBox() {
  show();
  // Centred once shown, when the window system has given it its frame.
  CentreOnScreen(this);
  raise();
  activateWindow();
}

void TFormV::Button1Click() { hide(); }

}  // namespace sumbra::ui
