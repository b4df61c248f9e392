#include "ui/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/settings.h"
#include "engine/mode_choice.h"
#include "engine/transfer_pass.h"
#include "results/directory_disp.h"
#include "results/result_log.h"
#include "session/captions.h"
#include "state/folder_path.h"
#include "ui/about_box.h"
#include "ui/attr_dialog.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/help_viewer.h"
#include "ui/qt_text.h"
#include "ui/results_window.h"
#include "ui/script_window.h"

namespace sumbra::ui {
namespace {

constexpr int kHelpContext = 1;
constexpr int kRecentWidth = 275;
constexpr int kRecentHeight = 121;
constexpr int kRecentLines = 7;
// The widest status line that is always shown whole: the summary of a run of 9,999 files
// and 99 GB. The lines that name a path or a script line are cut at the right edge.
constexpr char kWidestSummary[] = "9999 個 99,999,999,999 ﾊﾞｲﾄのファイルを";

QColor StatusColour(StatusColor colour, const QColor& neutral, const QColor& notice) {
  switch (colour) {
    case StatusColor::Running:
      return QColor(0x00, 0xFF, 0xFF);
    case StatusColor::Done:
      return QColor(0x00, 0xFF, 0x00);
    case StatusColor::Error:
      return QColor(0xFF, 0x00, 0x00);
    case StatusColor::Notice:
      return notice;
    case StatusColor::Neutral:
      break;
  }
  return neutral;
}

void SetBackground(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

QLabel* StatusLabel(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAutoFillBackground(true);
  label->setMinimumHeight(label->fontMetrics().height() + 4);
  label->setTextFormat(Qt::PlainText);
  // A long search pattern must not widen the middle column, but the summaries of a run are
  // never cut, however small the window is made.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromUtf8(kWidestSummary)));
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  return label;
}

// The recent list has its designed 275 x 121 pixels wherever the window has room for them;
// on a small screen (or a large scale) it gives up width to the pickers and height down to
// the seven lines it holds.
class RecentListBox final : public QListWidget {
 public:
  using QListWidget::QListWidget;
  QSize sizeHint() const override { return {kRecentWidth, kRecentHeight}; }
  QSize minimumSizeHint() const override {
    return {QListWidget::minimumSizeHint().width(),
            kRecentLines * fontMetrics().height() + 2 * frameWidth()};
  }
};

}  // namespace

TForm1::TForm1(platform::DosFs& fs, const StartupEnv& env) : s_(fs, *this) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("　ファイルコピー ＆　置換  (Sumbra.exe)"));
  setFont(GothicFont(9));
  window_colour_ = palette().color(QPalette::Base);
  menu_colour_ = palette().color(QPalette::Window);
  BuildControls();
  BuildMenus();
  FormCreate(env);
}

TForm1::~TForm1() {
  FormDestroy();
  // The controls outlive the run state by a moment (Qt deletes children after this body);
  // nothing they send on their way out may reach a handler.
  for (QObject* sender :
       {static_cast<QObject*>(DirectoryListBox1), static_cast<QObject*>(FileListBox1),
        static_cast<QObject*>(Edit1), static_cast<QObject*>(DirectoryListBox2),
        static_cast<QObject*>(Edit2), static_cast<QObject*>(RadioGroup1)}) {
    disconnect(sender, nullptr, this, nullptr);
  }
}

void TForm1::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);

  // Header row: the source line and the destination line.
  auto header_panel = [&](const QString& panel_name, const QString& label_name, QLabel*& label) {
    auto* panel = new QFrame(central);
    panel->setObjectName(panel_name);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    label = new QLabel(panel);
    label->setObjectName(label_name);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label);
    panel->setAutoFillBackground(true);
    return panel;
  };
  auto* header = new QHBoxLayout;
  Panel3 = header_panel(QStringLiteral("Panel3"), QStringLiteral("Label3"), Label3);
  Panel4 = header_panel(QStringLiteral("Panel4"), QStringLiteral("Label4"), Label4);
  {
    // Hiding the destination line in delete mode leaves its place empty.
    QSizePolicy keep = Panel4->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Panel4->setSizePolicy(keep);
  }
  header->addWidget(Panel3, 1);
  header->addWidget(Panel4, 1);
  outer->addLayout(header);

  // A picker: title, drive box, folder list, file list, the invisible filter box, mask edit.
  auto picker = [&](const QString& panel_name, const QString& title, int n, QLabel*& title_label,
                    vcl::DriveComboBox*& drive, vcl::DirectoryListBox*& dirs,
                    vcl::FileListBox*& files, vcl::FilterComboBox*& filter,
                    const QString& mask_caption, int mask_label_number, QLabel*& mask_label,
                    QLineEdit*& mask, int title_number) {
    auto* panel = new QWidget(central);
    panel->setObjectName(panel_name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    title_label = new QLabel(title, panel);
    title_label->setObjectName(QStringLiteral("Label%1").arg(title_number));
    drive = new vcl::DriveComboBox(s_.fs, panel);
    drive->setObjectName(QStringLiteral("DriveComboBox%1").arg(n));
    // A long host folder behind a drive letter must not widen the picker past a small
    // screen; the box shows what fits.
    drive->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drive->setMinimumContentsLength(6);
    dirs = new vcl::DirectoryListBox(s_.fs, panel);
    dirs->setObjectName(QStringLiteral("DirectoryListBox%1").arg(n));
    files = new vcl::FileListBox(s_.fs, panel);
    files->setObjectName(QStringLiteral("FileListBox%1").arg(n));
    filter = new vcl::FilterComboBox(panel);
    filter->setObjectName(QStringLiteral("FilterComboBox%1").arg(n));
    filter->hide();
    drive->SetDirList(dirs);
    dirs->SetDriveBox(drive);
    dirs->SetFileList(files);
    filter->SetFileList(files);
    mask_label = new QLabel(mask_caption, panel);
    mask_label->setObjectName(QStringLiteral("Label%1").arg(mask_label_number));
    mask = new QLineEdit(QStringLiteral("*.*"), panel);
    mask->setObjectName(QStringLiteral("Edit%1").arg(n));
    mask->setMinimumWidth(40);
    layout->addWidget(title_label);
    layout->addWidget(drive);
    layout->addWidget(dirs, 3);
    layout->addWidget(files, 4);
    auto* mask_row = new QHBoxLayout;
    mask_row->addWidget(mask_label);
    mask_row->addWidget(mask, 1);
    layout->addLayout(mask_row);
    return panel;
  };

  auto* body = new QHBoxLayout;
  Panel1 = picker(QStringLiteral("Panel1"), QStringLiteral("コピー元  ﾃﾞｨﾚｸﾄﾘｰ･ﾌｧｲﾙ"), 1, Label1,
                  DriveComboBox1, DirectoryListBox1, FileListBox1, FilterComboBox1,
                  QStringLiteral("選択ﾌｧｲﾙ"), 2, Label2, Edit1, 1);
  Panel2 = picker(QStringLiteral("Panel2"), QStringLiteral("コピー先　ﾃﾞｨﾚｸﾄﾘｰ･ﾌｧｲﾙ"), 2, Label5,
                  DriveComboBox2, DirectoryListBox2, FileListBox2, FilterComboBox2,
                  QStringLiteral("選択ファイル"), 10, Label10, Edit2, 5);
  {
    QSizePolicy keep = Panel2->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Panel2->setSizePolicy(keep);
  }
  // The destination side only shows what is there: its list and mask wear the menu colour.
  SetBackground(FileListBox2, QPalette::Base, menu_colour_);
  SetBackground(Edit2, QPalette::Base, menu_colour_);

  // The middle column: recent list, status lines 1 and 2, the mode group, status lines 3, 4.
  auto* middle = new QWidget(central);
  middle->setObjectName(QStringLiteral("MiddleColumn"));
  auto* column = new QVBoxLayout(middle);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  ListBox1 = new RecentListBox(middle);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setFocusPolicy(Qt::NoFocus);  // out of the Tab order; a click does nothing
  ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Label6 = StatusLabel(QStringLiteral("Label6"), middle);
  SetBackground(Label6, QPalette::WindowText, Qt::black);
  Label7 = StatusLabel(QStringLiteral("Label7"), middle);
  auto* mode_holder = new QWidget(middle);
  auto* mode_layout = new QVBoxLayout(mode_holder);
  mode_layout->setContentsMargins(0, 0, 0, 0);
  RadioGroup1 = new vcl::RadioGroup(
      {QStringLiteral("ｺﾋﾟｰ（更新）"), QStringLiteral("ｺﾋﾟｰ（追加）"), QStringLiteral("ｺﾋﾟｰ"),
       QStringLiteral("ｺﾋﾟｰ(含ｻﾌﾞ)"), QStringLiteral("移動"), QStringLiteral("削除")},
      2, mode_holder);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->SetItemIndex(0);
  mode_layout->addWidget(RadioGroup1);
  Label8 = StatusLabel(QStringLiteral("Label8"), middle);
  Label9 = StatusLabel(QStringLiteral("Label9"), middle);
  column->addWidget(ListBox1);
  column->addWidget(Label6);
  column->addWidget(Label7);
  column->addWidget(mode_holder);
  column->addWidget(Label8);
  column->addWidget(Label9);
  column->addStretch(1);

  body->addWidget(Panel1, 1);
  body->addWidget(middle, 0);
  body->addWidget(Panel2, 1);
  outer->addLayout(body, 1);

  // The three buttons, left to right.
  auto* buttons = new QHBoxLayout;
  BtnCancel = new QPushButton(QStringLiteral("中止"), central);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnStart = new QPushButton(QStringLiteral("コピー開始"), central);
  BtnStart->setObjectName(QStringLiteral("BtnStart"));
  BtnEnd = new QPushButton(QStringLiteral("閉じる"), central);
  BtnEnd->setObjectName(QStringLiteral("BtnEnd"));
  for (QPushButton* button : {BtnCancel, BtnStart, BtnEnd}) {
    button->setMinimumWidth(120);
    button->setAutoDefault(false);
  }
  buttons->addStretch(1);
  buttons->addWidget(BtnCancel);
  buttons->addSpacing(24);
  buttons->addWidget(BtnStart);
  buttons->addSpacing(24);
  buttons->addWidget(BtnEnd);
  buttons->addStretch(1);
  outer->addLayout(buttons);

  NoticeLabel = new QLabel(this);
  NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
  NoticeLabel->setTextFormat(Qt::PlainText);
  NoticeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ProgressLabel = new QLabel(this);
  ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
  ProgressLabel->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(NoticeLabel, 1);
  statusBar()->addPermanentWidget(ProgressLabel);
  statusBar()->setSizeGripEnabled(false);

  NoticePopup = new NotesPopup(NoticeLabel, BtnStart);

  status_changes_ = s_.status.Subscribe([this](int label) { drawing_.Mark(StatusPart(label)); });
  recent_changes_ = s_.recent.Subscribe([this] { drawing_.Mark(kDrawRecent); });
  for (int label = kPassLine; label <= kScriptRunningLine; ++label) ShowStatusLine(label);
}

void TForm1::BuildMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  auto menu = [&](const QString& name, const QString& caption) {
    QMenu* m = MainMenu1->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
  };
  auto item = [&](QMenu* m, const QString& name, const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    return a;
  };
  MenuF = menu(QStringLiteral("MenuF"), QStringLiteral("ファイル(&F)"));
  MenuFR = item(MenuF, QStringLiteral("MenuFR"), QStringLiteral("ﾌｧｲﾙ読込(&R)"));
  MenuFK = item(MenuF, QStringLiteral("MenuFK"), QStringLiteral("キーボード入力(&K)"));
  MenuFU = item(MenuF, QStringLiteral("MenuFU"), QStringLiteral("直前の実行を元に戻す(&U)"));
  MenuFX = item(MenuF, QStringLiteral("MenuFX"), QStringLiteral("終了(&X)"));
  MenuM = menu(QStringLiteral("MenuM"), QStringLiteral("モード(&M)"));
  MenuMV = item(MenuM, QStringLiteral("MenuMV"), QStringLiteral("仮想ﾓｰﾄﾞ(&V)"));
  MenuME = item(MenuM, QStringLiteral("MenuME"), QStringLiteral("除外ﾓｰﾄﾞ(&E)"));
  MenuMV->setCheckable(true);
  MenuME->setCheckable(true);
  MenuME->setEnabled(false);
  MenuO = menu(QStringLiteral("MenuO"), QStringLiteral("オプション(&O)"));
  MenuOF = item(MenuO, QStringLiteral("MenuOF"), QStringLiteral("ﾌｧｲﾙ属性(&A)"));
  MenuOD = item(MenuO, QStringLiteral("MenuOD"), QStringLiteral("結果再表示(&D)"));
  MenuOD->setEnabled(false);
  MenuOLSrc = item(MenuO, QStringLiteral("MenuOLSrc"), QStringLiteral("コピー元ファイル一覧(&L)"));
  MenuOLDes = item(MenuO, QStringLiteral("MenuOLDes"), QStringLiteral("コピー先ファイル一覧(&R)"));
  MenuOLSort = MenuO->addMenu(QStringLiteral("ファイル一覧表示順(&S)"));
  MenuOLSort->setObjectName(QStringLiteral("MenuOLSort"));
  MenuOLSort->menuAction()->setObjectName(QStringLiteral("MenuOLSort"));
  MenuOLSn = item(MenuOLSort, QStringLiteral("MenuOLSn"), QStringLiteral("名前順(&N)"));
  MenuOLSd = item(MenuOLSort, QStringLiteral("MenuOLSd"), QStringLiteral("日付け順(&D)"));
  MenuOLSs = item(MenuOLSort, QStringLiteral("MenuOLSs"), QStringLiteral("ｻｲｽﾞ順(&S)"));
  auto* order = new QActionGroup(this);
  order->setExclusive(true);
  for (QAction* a : {MenuOLSn, MenuOLSd, MenuOLSs}) {
    a->setCheckable(true);
    order->addAction(a);
  }
  MenuOLSn->setChecked(true);
  MenuH = menu(QStringLiteral("MenuH"), QStringLiteral("ヘルプ(&H)"));
  MenuHH = item(MenuH, QStringLiteral("MenuHH"), QStringLiteral("トピックの検索(&H)"));
  MenuHV = item(MenuH, QStringLiteral("MenuHV"), QStringLiteral("バージョン情報(&A)"));
}

void TForm1::ConnectHandlers() {
  connect(DirectoryListBox1, &vcl::DirectoryListBox::Changed, this,
          &TForm1::DirectoryListBox1Change);
  connect(FileListBox1, &vcl::FileListBox::Changed, this, &TForm1::FileListBox1Change);
  connect(DirectoryListBox2, &vcl::DirectoryListBox::Changed, this,
          &TForm1::DirectoryListBox2Change);
  // textEdited comes from the user only, as the edit's modified state would tell.
  connect(Edit1, &QLineEdit::textEdited, this, [this] {
    CheckMaskEdit(Edit1, edit1_good_);
    Edit1Change();
  });
  connect(Edit2, &QLineEdit::textEdited, this, [this] {
    CheckMaskEdit(Edit2, edit2_good_);
    Edit2Change();
  });
  connect(RadioGroup1, &vcl::RadioGroup::Click, this, &TForm1::RadioGroup1Click);
  connect(BtnStart, &QPushButton::clicked, this, &TForm1::BtnStartClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TForm1::BtnCancelClick);
  connect(BtnEnd, &QPushButton::clicked, this, &TForm1::BtnEndClick);

  // The handlers of the two check items toggle the check themselves; Qt has toggled it on
  // the click already, so that is undone first.
  connect(MenuMV, &QAction::triggered, this, [this](bool checked) {
    MenuMV->setChecked(!checked);
    MenuMVClick();
  });
  connect(MenuME, &QAction::triggered, this, [this](bool checked) {
    MenuME->setChecked(!checked);
    MenuMEClick();
  });
  connect(MenuFR, &QAction::triggered, this, &TForm1::MenuFRClick);
  connect(MenuFK, &QAction::triggered, this, &TForm1::MenuFKClick);
  connect(MenuFU, &QAction::triggered, this, &TForm1::MenuFUClick);
  connect(MenuF, &QMenu::aboutToShow, this, &TForm1::UpdateUndoItem);
  connect(MenuFX, &QAction::triggered, this, &TForm1::MenuFXClick);
  connect(MenuOF, &QAction::triggered, this, &TForm1::MenuOFClick);
  connect(MenuOD, &QAction::triggered, this, &TForm1::MenuODClick);
  connect(MenuOLSrc, &QAction::triggered, this, &TForm1::MenuOLSrcClick);
  connect(MenuOLDes, &QAction::triggered, this, &TForm1::MenuOLDesClick);
  connect(MenuOLSn, &QAction::triggered, this, &TForm1::MenuOLSnClick);
  connect(MenuOLSd, &QAction::triggered, this, &TForm1::MenuOLSdClick);
  connect(MenuOLSs, &QAction::triggered, this, &TForm1::MenuOLSsClick);
  connect(MenuHH, &QAction::triggered, this, &TForm1::MenuHHClick);
  connect(MenuHV, &QAction::triggered, this, &TForm1::MenuHVClick);
}

int TForm1::RecentListLeft() {
  // Asked before the window is first shown: the window's own layout has not yet given the
  // central widget the size FormCreate set, so both layouts are laid out now.
  layout()->invalidate();
  layout()->activate();
  centralWidget()->layout()->activate();
  return ListBox1->mapTo(this, QPoint(0, 0)).x();
}

// ---- Selection ----

void TForm1::SrcSelect() {
  RunState& st = s_.state;
  st.SrcDir = WithTrailingBackslash(DirectoryListBox1->Directory());
  st.SrcFile = MaskText();
  st.FileSelected = false;
  MenuME->setEnabled(false);
  if (FileListBox1->ItemIndex() >= 0) {
    st.SrcFile = sjis::UpperCase(FileListBox1->SelectedName());
    st.FileSelected = true;
    MenuME->setEnabled(true);
  }
  if (MenuME->isChecked()) {
    SetFileList1Colour(false);
    MenuME->setChecked(false);
  }
}

void TForm1::DesSelect() {
  s_.state.DesDir = WithTrailingBackslash(DirectoryListBox2->Directory());
}

void TForm1::LabelsShow() { control_.LabelsShow(); }

void TForm1::DirectoryListBox1Change() {
  SrcSelect();
  Label3->setText(FromCp932(SourceLineText(s_.state)));
  s_.state.DesUnconfirmed = true;
}

void TForm1::FileListBox1Change() { DirectoryListBox1Change(); }

void TForm1::Edit1Change() {
  const std::string text = MaskText();
  FilterComboBox1->SetFilter(text + "|" + text);
  s_.state.DesUnconfirmed = true;
}

void TForm1::Edit2Change() {
  const std::string text = ToCp932(Edit2->text()).value_or(std::string());
  FilterComboBox2->SetFilter(text + "|" + text);
}

void TForm1::DirectoryListBox2Change() {
  DesSelect();
  Label4->setText(FromCp932(DestinationLineText(s_.state)));
  if (!s_.state.DeleteStep) s_.state.DesUnconfirmed = false;
}

// A mask is a CP932 text: a character it cannot hold is not taken into the edit, and the
// status bar says why, so the search never runs with a mask other than the one shown.
void TForm1::CheckMaskEdit(QLineEdit* edit, QString& last_good) {
  if (ToCp932(edit->text())) {
    last_good = edit->text();
    return;
  }
  const int cursor = std::max(0, edit->cursorPosition() - 1);
  edit->setText(last_good);
  edit->setCursorPosition(std::min(cursor, static_cast<int>(last_good.size())));
  NoticeLabel->setText(QStringLiteral("Shift-JIS で表せない文字はマスクに使えません"));
}

// ---- Run control ----

void TForm1::BtnStartClick() { control_.Start(); }

void TForm1::BtnCancelClick() { control_.Cancel(); }

void TForm1::RadioGroup1Click() { control_.ChooseMode(); }

void TForm1::MenuMVClick() {
  MenuMV->setChecked(!MenuMV->isChecked());
  control_.SetVirtualMode(MenuMV->isChecked());
}

void TForm1::MenuMEClick() {
  MenuME->setChecked(!MenuME->isChecked());
  SetFileList1Colour(MenuME->isChecked());
}

void TForm1::SetFileList1Colour(bool exclude) {
  SetBackground(FileListBox1, QPalette::Base, exclude ? QColor(0xFF, 0x00, 0xFF) : window_colour_);
}

// ---- Script loading ----

void TForm1::MenuFRClick() {
  const QString name = Dialogs::OpenFile(this, QStringLiteral("ファイルの読込"), kScriptFileFilter,
                                         QStringLiteral("txt"), Form4->DialogFolder());
  Form4->LoadScriptFile(name);
  control_.ScriptFileLoaded();
}

void TForm1::MenuFKClick() {
  if (Form4->LoadKeyInput()) control_.KeyInputLoaded();
}

// ---- Menu commands ----

void TForm1::MenuFXClick() { close(); }
void TForm1::BtnEndClick() { close(); }

void TForm1::MenuOFClick() {
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
}

void TForm1::MenuODClick() { Form5->ShowAndFocus(); }

void TForm1::MenuOLSrcClick() { control_.ListFolder(DirectoryListBox1->Directory()); }

void TForm1::MenuOLDesClick() { control_.ListFolder(DirectoryListBox2->Directory()); }

void TForm1::MenuOLSnClick() {
  MenuOLSn->setChecked(true);
  s_.state.SortOrder = kSortByName;
}

void TForm1::MenuOLSdClick() {
  MenuOLSd->setChecked(true);
  s_.state.SortOrder = kSortByDate;
}

void TForm1::MenuOLSsClick() {
  MenuOLSs->setChecked(true);
  s_.state.SortOrder = kSortBySize;
}

void TForm1::MenuHHClick() { ShowHelpContents(this, s_); }

void TForm1::MenuHVClick() { FormV->ShowBox(); }

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowHelpContext(this, s_, kHelpContext);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!control_.CloseRequested()) {
    event->ignore();
    return;
  }
  event->accept();
  // An edited script file still on screen is offered for saving before the program ends, as
  // hiding its window offers it; typed keyboard input is not (it is not kept past the end).
  if (Form4 && Form4->isVisible()) Form4->hide();
  // The main window ends the program, whatever other windows are open.
  QCoreApplication::quit();
}

// ---- Drawing the core's models ----

void TForm1::ShowStatusLine(int label) {
  QLabel* widget = label == kPassLine         ? Label6
                   : label == kSummaryLine    ? Label7
                   : label == kScriptDoneLine ? Label8
                                              : Label9;
  const StatusLine& line = s_.status.Label(label);
  widget->setText(FromCp932(line.Text));
  const QColor notice = palette().color(QPalette::HighlightedText);
  SetBackground(widget, QPalette::Window, StatusColour(line.Color, menu_colour_, notice));
}

void TForm1::Draw(unsigned parts) {
  if (parts & kDrawRecent) ShowRecentList();
  for (int label = kPassLine; label <= kScriptRunningLine; ++label) {
    if (parts & StatusPart(label)) ShowStatusLine(label);
  }
  if (parts & kDrawProgress) ShowProgress();
  if (parts & kDrawNotes) ShowNotes();
}

// The lines change in place: emptying and refilling the list would lay it out anew each
// time, and a layout still pending when the next file comes leaves the list blank.
void TForm1::ShowRecentList() {
  const std::vector<std::string>& lines = s_.recent.Lines();
  const int wanted = static_cast<int>(lines.size());
  while (ListBox1->count() > wanted) delete ListBox1->takeItem(ListBox1->count() - 1);
  for (int row = 0; row < wanted; ++row) {
    const QString text = FromCp932(lines[row]);
    if (row < ListBox1->count()) {
      QListWidgetItem* item = ListBox1->item(row);
      if (item->text() != text) item->setText(text);
    } else {
      ListBox1->addItem(text);
    }
  }
}

}  // namespace sumbra::ui
