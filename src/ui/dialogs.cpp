/*
 * Shows the program's message boxes and its open and save dialogs, and lets tests answer them
 * without a window. Message, OpenFile and SaveFile first record the request in one process-wide
 * record, then either take a queued reply in test mode or build a Qt dialog, run it modally and
 * translate its result. Building is kept apart in MessageBoxFor and FileDialog, which return the
 * dialog without running it. A cancelled file dialog comes back as an empty name.
 */
#include "ui/dialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>

#include "ui/file_dialog_columns.h"

namespace sumbra::ui {
namespace {

// The answer a message box button stands for.
constexpr char kAnswerProperty[] = "boxAnswer";

// The two queues are read only in test mode, first in, first out; shown grows in both modes until
// ClearShown.
struct Seam {
  bool test_mode = false;
  std::deque<BoxAnswer> answers;
  std::deque<QString> file_names;
  std::vector<ShownDialog> shown;
};

// Built on first use, so it is ready however early a caller asks. Nothing locks it, so its users
// must stay on one thread.
Seam& TheSeam() {
  static Seam seam;
  return seam;
}

// With nothing queued the reply is the one Message gives when no button was clicked. A queued
// answer is not checked against the buttons: a queued Yes is returned even for an OkCancel box.
BoxAnswer QueuedAnswer(BoxButtons buttons) {
  auto& seam = TheSeam();
  if (!seam.answers.empty()) {
    BoxAnswer answer = seam.answers.front();
    seam.answers.pop_front();
    return answer;
  }
  return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

QString QueuedFileName() {
  auto& seam = TheSeam();
  if (seam.file_names.empty()) return {};
  QString name = seam.file_names.front();
  seam.file_names.pop_front();
  return name;
}

constexpr int kFileDialogWidth = 900;
constexpr int kFileDialogHeight = 480;

// Room for a path-long name: the size, type and date columns as wide as their longest
// texts, the name column the rest of the view; the side bar as wide as its entries.
void FitColumns(QFileDialog& dialog) {
  dialog.resize(kFileDialogWidth, kFileDialogHeight);
  // These object names belong to the widgets inside Qt's own file dialog, so FileDialog must turn
  // the native one off before it calls here.
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  const QFontMetrics metrics(view->font());
  // In pixels: if the style reports a focus margin of 2, this is 3 * 2 + 16 = 22.
  const int margin =
      3 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 16;
  const auto fit = [&](const QString& widest) {
    return metrics.horizontalAdvance(widest) + margin;
  };
  QHeaderView* header = view->header();
  // Otherwise the last column would also take spare width, at the expense of the name column.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(FileDialogColumns::kName, QHeaderView::Stretch);
  // The sample is 1,072,694,271 bytes, which still fits a 32-bit int; a first factor of 2048 would
  // overflow it.
  header->resizeSection(FileDialogColumns::kSize,
                        fit(FileDialogColumns::SizeText(1023 * 1024 * 1024 + 1023)));
  header->resizeSection(FileDialogColumns::kType, fit(FileDialogColumns::TypeText(true, {})));
  header->resizeSection(
      FileDialogColumns::kDate,
      fit(FileDialogColumns::DateText(QDateTime(QDate(2000, 12, 28), QTime(20, 48)))));
  auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
  auto* side_bar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
  if (splitter != nullptr && side_bar != nullptr) {
    // The two sizes add up to the dialog width set above: a hint of 120 with a margin of 22 gives
    // 142 and 758.
    const int side = side_bar->sizeHintForColumn(0) + margin;
    splitter->setSizes({side, kFileDialogWidth - side});
  }
}

}  // namespace

BoxAnswer Dialogs::Message(QWidget* parent, const QString& text, BoxStyle style,
                           BoxButtons buttons) {
  auto& seam = TheSeam();
  seam.shown.push_back({text, style, buttons, false, {}});
  if (seam.test_mode) return QueuedAnswer(buttons);

  const auto box = MessageBoxFor(parent, text, style, buttons);
  box->exec();
  // The answer travels as a property on the button, so every button has to be added through the
  // helper in MessageBoxFor; one without the property would read as 0.
  if (QAbstractButton* clicked = box->clickedButton()) {
    return static_cast<BoxAnswer>(clicked->property(kAnswerProperty).toInt());
  }
  return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

std::unique_ptr<QMessageBox> Dialogs::MessageBoxFor(QWidget* parent, const QString& text,
                                                    BoxStyle style, BoxButtons buttons) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(style == BoxStyle::Error ? QStringLiteral("エラー") : QStringLiteral("確認"));
  box->setIcon(style == BoxStyle::Error ? QMessageBox::Critical : QMessageBox::Question);
  box->setText(text);
  // One role for all buttons: the box then keeps them in the order they are added, the
  // order users know (Yes, No, Cancel, All), instead of grouping them by role.
  auto add = [&](const QString& caption, BoxAnswer answer) {
    QPushButton* button = box->addButton(caption, QMessageBox::ActionRole);
    button->setProperty(kAnswerProperty, static_cast<int>(answer));
    return button;
  };
  QPushButton* first = nullptr;
  QPushButton* cancel = nullptr;
  switch (buttons) {
    case BoxButtons::Ok:
      first = add(QStringLiteral("OK"), BoxAnswer::Ok);
      box->setEscapeButton(first);
      break;
    case BoxButtons::OkCancel:
      first = add(QStringLiteral("OK"), BoxAnswer::Ok);
      cancel = add(QStringLiteral("キャンセル"), BoxAnswer::Cancel);
      break;
    case BoxButtons::YesNoCancelAll:
      first = add(QStringLiteral("はい(&Y)"), BoxAnswer::Yes);
      add(QStringLiteral("いいえ(&N)"), BoxAnswer::No);
      cancel = add(QStringLiteral("キャンセル"), BoxAnswer::Cancel);
      add(QStringLiteral("すべて(&A)"), BoxAnswer::All);
      break;
  }
  // Qt finds an escape button by its role, and these all share one, so without this Esc and the
  // close button would do nothing in a box of several buttons.
  if (cancel) box->setEscapeButton(cancel);
  box->setDefaultButton(first);
  return box;
}

QString Dialogs::OpenFile(QWidget* parent, const QString& title, const QString& filter,
                          const QString& default_suffix, const QString& folder) {
  auto& seam = TheSeam();
  // The style and buttons here only fill the record; the file dialog does not use them.
  seam.shown.push_back({title, BoxStyle::Confirmation, BoxButtons::OkCancel, true, folder});
  if (seam.test_mode) return QueuedFileName();
  const auto dialog = FileDialog(parent, title, filter, false, default_suffix, folder);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

QString Dialogs::SaveFile(QWidget* parent, const QString& filter, const QString& default_suffix,
                          const QString& suggested_name, const QString& folder) {
  auto& seam = TheSeam();
  // A suggested name decides the recorded folder: "/home/u/a.txt" with folder "/tmp" records
  // "/home/u".
  seam.shown.push_back({QString(), BoxStyle::Confirmation, BoxButtons::OkCancel, true,
                        suggested_name.isEmpty() ? folder : QFileInfo(suggested_name).path()});
  if (seam.test_mode) return QueuedFileName();
  const auto dialog = FileDialog(parent, QString(), filter, true, default_suffix, folder);
  // Done after construction, so a full path also moves the dialog from the given folder to the
  // name's own.
  if (!suggested_name.isEmpty()) dialog->selectFile(suggested_name);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

std::unique_ptr<QFileDialog> Dialogs::FileDialog(QWidget* parent, const QString& title,
                                                 const QString& filter, bool save,
                                                 const QString& default_suffix,
                                                 const QString& folder) {
  auto dialog = std::make_unique<QFileDialog>(parent, title, folder, filter);
  // Qt's own dialog, not the desktop's: it speaks the program's language, not the host's.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
  // The dialog is the proxy's parent and frees it.
  dialog->setProxyModel(new FileDialogColumns(dialog.get()));
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The overwrite prompt is QFileDialog's own for AcceptSave unless DontConfirmOverwrite.
  if (!save) dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setDefaultSuffix(default_suffix);
  // The filter list reads "*.TXT" as the program has always shown it; the patterns behind
  // it also take names in lower or mixed case.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  // Comes last, since it sizes the columns of the view that the proxy model feeds.
  FitColumns(*dialog);
  return dialog;
}

void Dialogs::SetTestMode(bool on) { TheSeam().test_mode = on; }
bool Dialogs::TestMode() { return TheSeam().test_mode; }
void Dialogs::SetNextAnswer(BoxAnswer answer) { TheSeam().answers.push_back(answer); }
void Dialogs::SetNextFileName(const QString& host_path) {
  TheSeam().file_names.push_back(host_path);
}
// A reference to the live list: a later dialog may reallocate it, so don't hold on to its elements
// across calls.
const std::vector<ShownDialog>& Dialogs::Shown() { return TheSeam().shown; }
// Drops unused replies too, so none leaks into the next test; test mode itself stays as it was.
void Dialogs::ClearShown() {
  auto& seam = TheSeam();
  seam.shown.clear();
  seam.answers.clear();
  seam.file_names.clear();
}

}  // namespace sumbra::ui
