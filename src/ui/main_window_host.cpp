// The main window as the core's host: the questions as the program's boxes, the notes, the
// failure reasons and the progress in the status bar, and the event turn of a pass.
#include <QCoreApplication>
#include <QLocale>

#include <string_view>

#include "platform/sjis.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/note_text.h"
#include "ui/qt_text.h"

namespace sumbra::ui {
namespace {

// Grouped by three with ',' whatever the user's locale, as the summary line groups it.
QString GroupedNumber(std::uint64_t value) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(value));
}

}  // namespace

void TForm1::DrawBeforeBox() {
  progress_shown_ = s_.progress;
  drawing_.Mark(kDrawProgress);
  drawing_.Flush();
}

ReadOnlyAnswer TForm1::AskReadOnly(const std::string& text) {
  DrawBeforeBox();
  switch (
      Dialogs::Message(this, FromCp932(text), BoxStyle::Confirmation, BoxButtons::YesNoCancelAll)) {
    case BoxAnswer::Yes:
      return ReadOnlyAnswer::Yes;
    case BoxAnswer::No:
      return ReadOnlyAnswer::No;
    case BoxAnswer::All:
      return ReadOnlyAnswer::All;
    case BoxAnswer::Ok:
    case BoxAnswer::Cancel:
      break;
  }
  return ReadOnlyAnswer::Cancel;
}

bool TForm1::Confirm(const std::string& text) {
  DrawBeforeBox();
  return Dialogs::Message(this, FromCp932(text), BoxStyle::Confirmation, BoxButtons::OkCancel) !=
         BoxAnswer::Cancel;
}

void TForm1::Failure(const FailureRecord& failure) {
  if (!failure.reason.empty()) {
    // Shown before the box, so it is there to read while the box waits.
    ShowNote(FromCp932(failure.path) + QStringLiteral(": ") + FromCp932(failure.reason));
  }
  Inform(FailureText(failure));
}

void TForm1::Inform(const std::string& text) {
  DrawBeforeBox();
  Dialogs::Message(this, FromCp932(text), BoxStyle::Confirmation, BoxButtons::Ok);
}

void TForm1::Error(const std::string& text) {
  DrawBeforeBox();
  Dialogs::Message(this, FromCp932(text), BoxStyle::Error, BoxButtons::Ok);
}

void TForm1::ProcessMessages() { QCoreApplication::processEvents(); }

std::string TForm1::MaskText() const {
  // The edit only ever holds CP932 texts (see CheckMaskEdit).
  return ToCp932(Edit1->text()).value_or(std::string());
}

// The run's own notes name entries by their DOS paths, as they stand.
void TForm1::Notice(const std::string& text) { ShowNote(FromCp932(text)); }

void TForm1::NoticeOfEntry(const platform::NoticeText& notice) {
  ShowNote(ShownNoteText(s_.fs, notice));
}

// The same entry is noted by every search that meets it (the file list, then the pass); the
// list keeps it once, where it was last noted.
void TForm1::ShowNote(const QString& shown) {
  notices_.removeAll(shown);
  notices_.append(shown);
  // The latest notes stay readable after the line moves on.
  constexpr int kNoticesKept = 50;
  if (notices_.size() > kNoticesKept) notices_.remove(0, notices_.size() - kNoticesKept);
  drawing_.Mark(kDrawNotes);
}

void TForm1::ShowNotes() {
  if (notices_.isEmpty()) return;
  NoticeLabel->setText(notices_.back());
  NoticeLabel->setToolTip(notices_.join(QLatin1Char('\n')));
}

void TForm1::Progress(const RunProgress& progress) {
  progress_shown_ = progress;
  drawing_.Mark(kDrawProgress);
}

void TForm1::ShowProgress() {
  const RunProgress& progress = progress_shown_;
  QString text = QStringLiteral("%1 ファイル  %2 バイト")
                     .arg(progress.files_done)
                     .arg(GroupedNumber(progress.bytes_done));
  if (progress.InFile()) {
    text +=
        QStringLiteral("  (コピー中 %1%)").arg(progress.file_bytes_done * 100 / progress.file_size);
  }
  ProgressLabel->setText(text);
}

}  // namespace sumbra::ui
