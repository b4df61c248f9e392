// The script window: the memo the runner works on, its loading and saving in Shift-JIS, and
// the save prompt when an edited script file is hidden.
#include "ui/script_window.h"

#include <QFile>
#include <QFileInfo>
#include <QHideEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/settings.h"
#include "platform/host_file.h"
#include "platform/regular_file.h"
#include "platform/sjis.h"
#include "script/script_runner.h"
#include "script/script_text.h"
#include "ui/dialogs.h"
#include "ui/empty_title.h"
#include "ui/fonts.h"
#include "ui/help_viewer.h"
#include "ui/qt_text.h"
#include "ui/screen_fit.h"

namespace sumbra::ui {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kTop = 72;
constexpr const char* kCannotOpen = "ﾌｧｲﾙ %1 は開けません";
constexpr const char* kCannotCreate = "ﾌｧｲﾙ %1 を作成できません";

// The first character of a line that has no exact Shift-JIS form.
QString FirstUnconvertible(const QString& line) {
  for (qsizetype i = 0; i < line.size();) {
    const qsizetype length = line[i].isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
    const QString character = line.mid(i, length);
    if (!ToCp932(character)) return character;
    i += length;
  }
  return line;
}

QString CodePoints(const QString& text) {
  QStringList codes;
  for (char32_t code : text.toUcs4()) {
    codes << QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
  }
  return codes.join(QLatin1Char(' '));
}

}  // namespace

TForm4::TForm4(Session& session, int left, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), s_(session) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Form4"));
  setFont(GothicPixelFont(12));

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setPlainText(QStringLiteral("Memo1"));
  Memo1->document()->setModified(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1);

  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setContext(Qt::WindowShortcut);
  connect(help, &QShortcut::activated, this, [this] { ShowHelpContext(this, s_, 1); });

  FormCreate(left);
}

void TForm4::FormCreate(int left) {
  const QPoint place(left, kTop);
  move(place);
  resize(FitInArea(QSize(kWidth, kHeight), place, ScreenArea()));
  // A fixed-pitch face, so the columns of a script line up as they were typed.
  Memo1->setFont(FixedGothicPixelFont(12));
  QPalette palette = Memo1->palette();
  palette.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(palette);
  s_.state.PauseRemaining = 0;
  s_.state.ScriptChecked = false;
}

QString TForm4::NameForMessage(const QString& host_path) const {
  if (auto dos = s_.fs.DosPathOf(host_path.toStdString())) return FromCp932(*dos);
  return host_path;
}

QString TForm4::DialogFolder() const {
  if (!save_file_name_.isEmpty()) return QFileInfo(save_file_name_).absolutePath();
  if (auto host = s_.fs.HostPath(s_.state.SrcDir)) return QString::fromStdString(*host);
  return {};
}

bool TForm4::LoadScriptFile(const QString& host_path) {
  QString name;
  Memo1->clear();
  if (!host_path.isEmpty()) {
    name = NameForMessage(host_path);
    save_file_name_ = host_path;
    if (!LoadLines(host_path)) name.clear();
  }
  setWindowTitle(name);
  show();
  raise();
  ClearModified();
  return host_path.isEmpty() || !name.isEmpty();
}

bool TForm4::LoadKeyInput() {
  Memo1->clear();
  if (!LoadLinesDos(s_.state.ExeDir + kKeyInputFileName)) return false;
  setWindowTitle(QString());
  show();
  raise();
  return true;
}

bool TForm4::LoadLines(const QString& host_path) {
  const QString shown_name = NameForMessage(host_path);
  auto refuse = [&](const QString& reason) {
    Memo1->clear();
    ClearModified();
    QString text = QString::fromUtf8(kCannotOpen).arg(shown_name);
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    Dialogs::Message(this, text, BoxStyle::Error, BoxButtons::Ok);
    return false;
  };
  // The same limits as the command-line front end: a FIFO would hang the window in the
  // open, a device or a huge file would fill the memory.
  const platform::FileRead file =
      platform::ReadRegularFile(QFile::encodeName(host_path).toStdString(), kMaxScriptFileBytes);
  switch (file.status) {
    case platform::FileReadStatus::kRead:
      break;
    case platform::FileReadStatus::kNotRegular:
      return refuse(QStringLiteral("通常のファイルではありません"));
    case platform::FileReadStatus::kTooLarge:
      return refuse(
          QStringLiteral("%1 MiB を超えるファイルは読み込めません").arg(kMaxScriptFileBytes >> 20));
    default:
      return refuse(QString());
  }
  const auto lines = SplitScriptLines(file.data);
  QStringList text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto utf8 = sjis::ToUtf8(lines[i]);
    if (!utf8) {
      // Bytes that are no Shift-JIS text (a file in another encoding): shown as they are,
      // they would be saved back changed, so the file is not taken at all.
      return refuse(QStringLiteral("%1 行目がシフトJISの文字として読めません").arg(i + 1));
    }
    text << QString::fromStdString(*utf8);
  }
  Memo1->setPlainText(text.join(QLatin1Char('\n')));
  ClearModified();
  return true;
}

bool TForm4::LoadLinesDos(const std::string& dos_path) {
  if (auto host = s_.fs.HostPath(dos_path)) return LoadLines(QString::fromStdString(*host));
  Memo1->clear();
  ClearModified();
  Dialogs::Message(this, QString::fromUtf8(kCannotOpen).arg(FromCp932(dos_path)), BoxStyle::Error,
                   BoxButtons::Ok);
  return false;
}

bool TForm4::SaveLines(const QString& host_path) {
  const auto lines = Lines();
  if (!lines) return false;
  const QString shown_name = NameForMessage(host_path);
  auto fail = [&] {
    Dialogs::Message(this, QString::fromUtf8(kCannotCreate).arg(shown_name), BoxStyle::Error,
                     BoxButtons::Ok);
    return false;
  };
  // A read-only file is refused as Windows refuses it, also for a user (root)
  // whom the host would let write.
  const auto dos = s_.fs.DosPathOf(host_path.toStdString());
  const int old_attr = dos ? s_.fs.FileGetAttr(*dos) : -1;
  if (old_attr >= 0 && (old_attr & (platform::kAttrReadOnly | platform::kAttrDirectory)) != 0) {
    return fail();
  }
  std::string bytes;
  for (const auto& line : *lines) bytes += line + "\r\n";
  // Written beside the file and renamed over it, so a failed write leaves the old script.
  const std::string target = platform::WriteTargetOf(QFile::encodeName(host_path).toStdString());
  if (!platform::ReplaceHostFile(target, bytes)) {
    return fail();
  }
  // The new file took the old one's place: it keeps the old one's hidden and system bits,
  // and is marked as changed, as a file written over in place would be.
  if (old_attr >= 0) s_.fs.FileSetAttr(*dos, old_attr | platform::kAttrArchive);
  return true;
}

bool TForm4::SaveLinesDos(const std::string& dos_path) {
  if (auto host = s_.fs.HostPath(dos_path)) return SaveLines(QString::fromStdString(*host));
  Dialogs::Message(this, QString::fromUtf8(kCannotCreate).arg(FromCp932(dos_path)), BoxStyle::Error,
                   BoxButtons::Ok);
  return false;
}

std::optional<std::vector<std::string>> TForm4::Lines() {
  QStringList text_lines = Memo1->toPlainText().split(QLatin1Char('\n'));
  // A text that ends in a line break has no further line, as a file's last break has none.
  if (!text_lines.isEmpty() && text_lines.back().isEmpty()) text_lines.removeLast();
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(text_lines.size()));
  for (qsizetype i = 0; i < text_lines.size(); ++i) {
    auto cp932 = ToCp932(text_lines[i]);
    if (!cp932) {
      const QString character = FirstUnconvertible(text_lines[i]);
      Dialogs::Message(this,
                       QStringLiteral("%1 行目の文字「%2」(%3) はシフトJISにない文字です。\n"
                                      "別の文字に書き換えてください")
                           .arg(i + 1)
                           .arg(character, CodePoints(character)),
                       BoxStyle::Error, BoxButtons::Ok);
      return std::nullopt;
    }
    lines.push_back(std::move(*cp932));
  }
  return lines;
}

bool TForm4::Modified() const { return Memo1->document()->isModified(); }

void TForm4::ClearModified() { Memo1->document()->setModified(false); }

bool TForm4::ScriptRun() {
  if (!RunScriptPass(s_, Lines())) return false;
  hide();
  return true;
}

void TForm4::FormHide() {
  if (s_.state.KeyInput || !Modified()) return;
  const QString name = Dialogs::SaveFile(this, kScriptFileFilter, QStringLiteral("txt"),
                                         save_file_name_, DialogFolder());
  if (name.isEmpty()) {
    ClearModified();
    return;
  }
  save_file_name_ = name;
  if (SaveLines(name)) ClearModified();
}

bool TForm4::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Qt writes the title bar when the native window is made and whenever the caption
  // changes, with the program's name for an empty caption; an empty caption stays empty.
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::WinIdChange:
    case QEvent::WindowTitleChange:
      ShowEmptyTitle(this);
      break;
    default:
      break;
  }
  return handled;
}

void TForm4::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide is the window system's (minimising), not the window being closed.
  if (!event->spontaneous()) FormHide();
}

}  // namespace sumbra::ui
