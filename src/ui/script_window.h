// The script window: shows the script the main window runs, lets the user type or edit it,
// and offers to save an edited script file when it hides.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "state/session.h"

namespace sumbra::ui {

class TForm4 : public QWidget {
  Q_OBJECT

 public:
  // left: the window's left edge on the screen (the main window passes its recent list's
  // left coordinate). The window starts hidden.
  TForm4(Session& session, int left, QWidget* parent = nullptr);

  QPlainTextEdit* Memo1 = nullptr;

  // The window's parts of the load command: empties the memo, remembers the file for the
  // save dialog, loads it, sets the caption to the file's name, shows the window and clears
  // the modified mark. An empty path (a cancelled open dialog) opens an empty, captionless
  // window. When the file cannot be read the error box is shown, the caption stays empty
  // and false is returned; the window is shown either way.
  bool LoadScriptFile(const QString& host_path);
  // The window's parts of keyboard input: loads ExeDir + "Sumbra.tmp", clears the caption
  // and shows the window. When the file cannot be read the error box is shown, the memo
  // stays empty, the window stays hidden and false is returned.
  bool LoadKeyInput();

  // The file's lines into the memo (Shift-JIS, lines ended by CR LF or LF); the modified
  // mark is cleared. On failure: the error box, an empty memo, false.
  bool LoadLines(const QString& host_path);
  bool LoadLinesDos(const std::string& dos_path);
  // The memo's lines into a file (Shift-JIS, each line ended by CR LF), replacing it. On
  // failure (a character Shift-JIS cannot hold, or the file cannot be written): the error
  // box, false, and the file as it was.
  bool SaveLines(const QString& host_path);
  bool SaveLinesDos(const std::string& dos_path);

  // The memo's lines as CP932. A character with no Shift-JIS form is refused with an error
  // box naming it and its line, and nothing is returned.
  std::optional<std::vector<std::string>> Lines();

  bool Modified() const;
  void ClearModified();
  // The host path the save dialog offers (and last confirmed).
  QString SaveFileName() const { return save_file_name_; }
  void SetSaveFileName(const QString& host_path) { save_file_name_ = host_path; }
  // Where the open and save dialogs start: the folder of the script in use, else the
  // source folder (host paths; empty when neither is reachable).
  QString DialogFolder() const;

  // The runner on the memo's lines; a pass that was not stopped hides the window and is
  // true. A memo that cannot be taken as CP932 runs nothing: the pass counts as failed
  // (ScriptOk and ScriptChecked false) and the window stays shown.
  bool ScriptRun();

  // The save prompt, run whenever the window is hidden by the program or the user.
  void FormHide();

 protected:
  bool event(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FormCreate(int left);
  QString NameForMessage(const QString& host_path) const;

  Session& s_;
  QString save_file_name_;
};

}  // namespace sumbra::ui
