#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace sumbra::ui {
namespace {

// The answer a message box button stands for.
constexpr char kAnswerProperty[] = "boxAnswer";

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

  const auto box = MessageBoxFor(parent, text, style, buttons);
  box->exec();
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
  if (cancel) box->setEscapeButton(cancel);
  box->setDefaultButton(first);
  return box;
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
