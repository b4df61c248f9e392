#include "ui/results_window.h"

#include <algorithm>

#include "ui/fonts.h"
#include "ui/screen_fit.h"

namespace sumbra::ui {
namespace {

constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 387;
constexpr int kWindowTop = 20;
constexpr int kGridWidth = 590;
constexpr int kButtonWidth = 94;
constexpr int kButtonHeight = 24;
constexpr int kButtonLeft = 300;
constexpr int kRowHeight = 14;
constexpr int kColumnWidths[ResultTable::kColumns] = {320, 100, 90, 50};

}  // namespace

TForm5::TForm5(Session& session, QSize screen, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("実行結果"));
  StringGrid1 = new TStringGrid(s_.results, this);
  Button1 = new QPushButton(QStringLiteral("O.K"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
  FormCreate(screen);
  shown_ = s_.results.SubscribeShow([this] { ShowAndFocus(); });
}

void TForm5::FormCreate(QSize screen) {
  // A screen smaller than the window (a small one, or a large scale) gets as much of it as it
  // holds, placed so that none of it lies past the left edge.
  const QSize size = FitInArea(QSize(kWindowWidth, kWindowHeight), QPoint(0, kWindowTop),
                               QRect(QPoint(0, 0), screen));
  setFixedSize(size);
  move((screen.width() - size.width()) / 2, kWindowTop);

  int grid_height = size.height() - kButtonHeight - 40;
  StringGrid1->setGeometry(0, 0, size.width() - (kWindowWidth - kGridWidth), grid_height);
  Button1->setGeometry(std::min(kButtonLeft, size.width() - kButtonWidth), grid_height + 5,
                       kButtonWidth, kButtonHeight);
  // The designed grid holds its four columns; a cut one lets them be scrolled into view.
  if (size.width() < kWindowWidth) {
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }

  // The titles are row 0 of the table itself, which the grid shows as its header.
  StringGrid1->SetColumnWidths(kColumnWidths);
  s_.state.ResultRow = 1;

  // Wide screens get the smaller size: ScaleX is 100 only below 661 pixels.
  QFont font = GothicFont(s_.state.ScaleX == 100 ? 9 : 8);
  font.setFixedPitch(true);
  StringGrid1->setFont(font);
  StringGrid1->SetDefaultRowHeight(kRowHeight);
}

void TForm5::ShowAndFocus() {
  show();
  raise();
  activateWindow();
  StringGrid1->setFocus(Qt::OtherFocusReason);
}

void TForm5::Button1Click() { hide(); }

}  // namespace sumbra::ui
