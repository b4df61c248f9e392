#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace sumbra::ui {
namespace {

struct Seam {
  bool test_mode = false;
  std::deque<BoxAnswer> answers;
  std::deque<QString> file_names;
  std::vector<ShownDialog> shown;
};

Seam& TheSeam() {
  static Seam seam;
  return seam;
}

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

}  // namespace

BoxAnswer Dialogs::Message(QWidget* parent, const QString& text, BoxStyle style,
                           BoxButtons buttons) {
  auto& seam = TheSeam();
  seam.shown.push_back({text, style, buttons, false});
  if (seam.test_mode) return QueuedAnswer(buttons);

  QMessageBox box(parent);
  box.setWindowTitle(style == BoxStyle::Error ? QStringLiteral("エラー") : QStringLiteral("確認"));
  box.setIcon(style == BoxStyle::Error ? QMessageBox::Critical : QMessageBox::Question);
  box.setText(text);
  QPushButton* ok = nullptr;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* all = nullptr;
  QPushButton* cancel = nullptr;
  switch (buttons) {
    case BoxButtons::Ok:
      ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
      box.setEscapeButton(ok);
      break;
    case BoxButtons::OkCancel:
      ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
      cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
      box.setEscapeButton(cancel);
      break;
    case BoxButtons::YesNoCancelAll:
      yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
      no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
      cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
      all = box.addButton(QStringLiteral("すべて(&A)"), QMessageBox::YesRole);
      box.setEscapeButton(cancel);
      break;
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == nullptr || clicked == cancel) {
    return cancel ? BoxAnswer::Cancel : BoxAnswer::Ok;
  }
  if (clicked == yes) return BoxAnswer::Yes;
  if (clicked == no) return BoxAnswer::No;
  if (clicked == all) return BoxAnswer::All;
  return BoxAnswer::Ok;
}

QString Dialogs::OpenFile(QWidget* parent, const QString& title, const QString& filter,
                          const QString& default_suffix) {
  auto& seam = TheSeam();
  seam.shown.push_back({title, BoxStyle::Confirmation, BoxButtons::OkCancel, true});
  if (seam.test_mode) return QueuedFileName();
  const auto dialog = FileDialog(parent, title, filter, false, default_suffix);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

QString Dialogs::SaveFile(QWidget* parent, const QString& filter, const QString& default_suffix,
                          const QString& suggested_name) {
  auto& seam = TheSeam();
  seam.shown.push_back({QString(), BoxStyle::Confirmation, BoxButtons::OkCancel, true});
  if (seam.test_mode) return QueuedFileName();
  const auto dialog = FileDialog(parent, QString(), filter, true, default_suffix);
  if (!suggested_name.isEmpty()) dialog->selectFile(suggested_name);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

std::unique_ptr<QFileDialog> Dialogs::FileDialog(QWidget* parent, const QString& title,
                                                 const QString& filter, bool save,
                                                 const QString& default_suffix) {
  auto dialog = std::make_unique<QFileDialog>(parent, title, QString(), filter);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The overwrite prompt is QFileDialog's own for AcceptSave unless DontConfirmOverwrite.
  if (!save) dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setDefaultSuffix(default_suffix);
  // The filter list reads "*.TXT" as the program has always shown it; the patterns behind
  // it also take names in lower or mixed case.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  return dialog;
}

void Dialogs::SetTestMode(bool on) { TheSeam().test_mode = on; }
bool Dialogs::TestMode() { return TheSeam().test_mode; }
void Dialogs::SetNextAnswer(BoxAnswer answer) { TheSeam().answers.push_back(answer); }
void Dialogs::SetNextFileName(const QString& host_path) {
  TheSeam().file_names.push_back(host_path);
}
const std::vector<ShownDialog>& Dialogs::Shown() { return TheSeam().shown; }
void Dialogs::ClearShown() {
  auto& seam = TheSeam();
  seam.shown.clear();
  seam.answers.clear();
  seam.file_names.clear();
}

}  // namespace sumbra::ui
