// The help viewer: the program's manual, an HTML file named Sumbra.hlp, in a browser window
// of its own.
#include "ui/help_viewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include "state/folder_path.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"
#include "ui/screen_fit.h"

namespace sumbra::ui {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 560;

QPointer<HelpViewer>& Viewer() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

QString& ManualFolder() {
  static QString folder;
  return folder;
}

struct Manual {
  std::optional<QString> file;  // the host path, when it is there
  QString shown;                // the name the error box gives it
};

Manual FindManual(const Session& s, const std::string& dos_folder) {
  if (ManualFolder().isEmpty()) {
    return {FindHelpFile(s, dos_folder),
            FromCp932(WithTrailingBackslash(dos_folder) + kHelpFileName)};
  }
  const QString host = QDir(ManualFolder()).filePath(QString::fromLatin1(kHelpFileName));
  // Named as the user knows it: by its drive when one reaches it.
  const auto dos = s.fs.DosPathOf(host.toStdString());
  const QString shown = dos ? FromCp932(*dos) : host;
  const QFileInfo info(host);
  if (!info.isFile()) return {std::nullopt, shown};
  return {info.absoluteFilePath(), shown};
}

HelpViewer* ShowFrom(QWidget* parent, Session& s, const std::string& dos_folder) {
  const Manual manual = FindManual(s, dos_folder);
  HelpViewer* viewer = Viewer();
  if (manual.file && !viewer) {
    viewer = new HelpViewer();
    Viewer() = viewer;
    const QRect area = ScreenArea();
    viewer->resize(FitInArea(QSize(kWidth, kHeight), area.topLeft(), area));
    QRect frame = viewer->frameGeometry();
    frame.moveCenter(area.center());
    viewer->move(frame.topLeft());
  }
  if (!manual.file || !viewer->Open(*manual.file)) {
    Dialogs::Message(parent, QStringLiteral("ヘルプファイル %1 が見つかりません").arg(manual.shown),
                     BoxStyle::Error, BoxButtons::Ok);
    return nullptr;
  }
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  return viewer;
}

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpViewer"));
  setWindowTitle(QStringLiteral("Sumbra ヘルプ"));
  resize(kWidth, kHeight);
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("Browser"));
  Browser->setOpenLinks(true);
  Browser->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser);
  // A reader's window: it goes away with the keys that close one.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }
}

bool HelpViewer::Open(const QString& host_path) {
  QFile file(host_path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  file.close();
  file_name_ = host_path;
  // The manual's name ends in .hlp, which the browser would not take for HTML by itself.
  Browser->setSource(QUrl::fromLocalFile(host_path), QTextDocument::HtmlResource);
  Browser->scrollToAnchor(QStringLiteral("contents"));
  return true;
}

std::optional<QString> FindHelpFile(const Session& s, const std::string& dos_folder) {
  if (dos_folder.empty()) return std::nullopt;
  const auto host = s.fs.HostPath(WithTrailingBackslash(dos_folder) + kHelpFileName);
  if (!host) return std::nullopt;
  const QFileInfo info(QString::fromStdString(*host));
  if (!info.isFile()) return std::nullopt;
  return info.absoluteFilePath();
}

void SetManualFolder(const QString& host_folder) { ManualFolder() = host_folder; }

HelpViewer* ShowHelpContents(QWidget* parent, Session& s) {
  // The help file is named without a folder, so the command first makes the program's
  // folder the current one, as it always has: a script's CD or a picker may have moved it.
  s.fs.SetCurrentDir(s.state.ExePath);
  return ShowFrom(parent, s, s.fs.GetCurrentDir());
}

HelpViewer* ShowHelpContext(QWidget* parent, Session& s, int context) {
  (void)context;  // the manual has one topic for every window
  // F1 looks in the program's folder directly: changing the current folder here would move
  // the folder a paused script's relative paths rest on.
  return ShowFrom(parent, s, s.state.ExePath);
}

HelpViewer* CurrentHelpViewer() { return Viewer(); }

}  // namespace sumbra::ui
