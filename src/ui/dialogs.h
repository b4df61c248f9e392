// Modal message boxes and file dialogs behind one seam: a test queues the next answer or file
// name and reads what was shown, so no window test ever waits on a modal loop.
#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <vector>

#include "state/box_kind.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace sumbra::ui {

// Script files, in the open and the save dialog alike.
inline const QString kScriptFileFilter = QStringLiteral("*.TXT (*.[Tt][Xx][Tt])");

struct ShownDialog {
  QString text;  // the message, or the dialog's title
  BoxStyle style = BoxStyle::Confirmation;
  BoxButtons buttons = BoxButtons::Ok;
  bool file_dialog = false;
  QString folder;  // where a file dialog starts (host path)
};

class Dialogs {
 public:
  // A modal box with the program's captions ("確認" / "エラー") and Japanese buttons.
  // Closing the box answers Cancel where Cancel is offered, else Ok.
  static BoxAnswer Message(QWidget* parent, const QString& text, BoxStyle style,
                           BoxButtons buttons);
  // The box that Message shows: its buttons left to right in the order named, the first
  // the default, Cancel (where offered) on Escape.
  static std::unique_ptr<QMessageBox> MessageBoxFor(QWidget* parent, const QString& text,
                                                    BoxStyle style, BoxButtons buttons);
  // An empty result means the dialog was cancelled. The dialog starts in folder (a host
  // path); the save dialog starts on suggested_name where one is given.
  static QString OpenFile(QWidget* parent, const QString& title, const QString& filter,
                          const QString& default_suffix, const QString& folder = {});
  static QString SaveFile(QWidget* parent, const QString& filter, const QString& default_suffix,
                          const QString& suggested_name, const QString& folder = {});
  // The dialog that OpenFile and SaveFile show: Qt's own, in Japanese in every text and
  // cell, its name column as wide as the view allows. The filter is a Qt name filter
  // ("*.TXT (*.[Tt][Xx][Tt])"); the dialog lists its description alone ("*.TXT").
  static std::unique_ptr<QFileDialog> FileDialog(QWidget* parent, const QString& title,
                                                 const QString& filter, bool save,
                                                 const QString& default_suffix,
                                                 const QString& folder = {});

  // The seam. Once test mode is on, no dialog is ever shown: answers and file names come
  // from the queues (an empty queue answers Cancel where offered, else Ok, and an empty
  // file name, i.e. a cancelled dialog) and everything asked is recorded.
  static void SetTestMode(bool on);
  static bool TestMode();
  static void SetNextAnswer(BoxAnswer answer);
  static void SetNextFileName(const QString& host_path);
  static const std::vector<ShownDialog>& Shown();
  static void ClearShown();
};

}  // namespace sumbra::ui
