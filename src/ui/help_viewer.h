// The program's help: its manual "Sumbra.hlp" (HTML) in a viewer window of its own. The
// main window's help command and F1 in the main and script windows open it.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <QWidget>

#include <optional>
#include <string>

#include "state/session.h"

namespace sumbra::ui {

inline constexpr const char* kHelpFileName = "Sumbra.hlp";

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  QTextBrowser* Browser = nullptr;

  // Loads the manual; false when it cannot be read.
  bool Open(const QString& host_path);
  const QString& FileName() const { return file_name_; }

 private:
  QString file_name_;
};

// The host path of "Sumbra.hlp" in a DOS folder, when the file is there.
std::optional<QString> FindHelpFile(const Session& s, const std::string& dos_folder);

// Names the host folder the manual is read from, once at start-up, as the program names its
// help file: the installed data folder, or the program's own folder in a build. It need not
// lie on a drive. Until a folder is named (windows made without the main block), the manual
// is looked for in the program's folder ExePath.
void SetManualFolder(const QString& host_folder);

// The help command of the menu: makes ExePath the current folder (its outcome unchecked) and
// opens the manual, showing its contents. F1: opens the manual, leaving the current folder
// alone. A missing manual is told in an error box. Both reuse one viewer window, which
// Escape and Ctrl+W close; the one shown is returned, or null.
HelpViewer* ShowHelpContents(QWidget* parent, Session& s);
HelpViewer* ShowHelpContext(QWidget* parent, Session& s, int context);

// The viewer window in use, or null before the first help command.
HelpViewer* CurrentHelpViewer();

}  // namespace sumbra::ui
