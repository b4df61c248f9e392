// The help viewer: the program's manual, an HTML file named Sumbra.hlp in the program's
// folder, in a browser window of its own.
#include "ui/help_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "state/folder_path.h"
#include "ui/dialogs.h"
#include "ui/qt_text.h"
#include "ui/vcl/directory_list_box.h"

namespace sumbra::ui {

namespace {

QPointer<HelpViewer>& Viewer() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

HelpViewer* ShowFrom(QWidget* parent, Session& s, const std::string& dos_folder) {
  const auto file = FindHelpFile(s, dos_folder);
  HelpViewer* viewer = Viewer();
  if (file && !viewer) {
    viewer = new HelpViewer();
    Viewer() = viewer;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = viewer->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      viewer->move(frame.topLeft());
    }
  }
  if (!file || !viewer->Open(*file)) {
    Dialogs::Message(parent,
                     QStringLiteral("ヘルプファイル %1 が見つかりません")
                         .arg(FromCp932(WithTrailingBackslash(dos_folder) + kHelpFileName)),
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
  resize(640, 560);
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("Browser"));
  Browser->setOpenLinks(true);
  Browser->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser);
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

HelpViewer* ShowHelpContents(QWidget* parent, Session& s) {
  // The manual is named without a folder, so it is looked for in the current folder, which
  // the command first makes the program's own: a script's CD or a picker may have moved it.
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
