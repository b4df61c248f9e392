/*
 * Sets up a small dialog's frame and places a window on the primary screen. SetUpFixedDialog
 * belongs before show(), since changing window flags hides a visible window.
 */
#include "ui/fixed_dialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "ui/fonts.h"

namespace sumbra::ui {

void SetUpFixedDialog(QDialog* dialog, const QString& object_name, const QString& title, int width,
                      int height) {
  dialog->setObjectName(object_name);
  dialog->setWindowTitle(title);
  dialog->setModal(false);
  dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
  dialog->setFont(GothicPixelFont(12));
  dialog->setFixedSize(width, height);
}

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // move() positions the frame's corner, not the client area's, so the frame rectangle is what
  // gets centred.
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace sumbra::ui
