// The frame the program's small dialogs share: a fixed size that cannot be changed, a title
// and close box only, not modal, the Japanese UI face, and a place centred on the screen.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace sumbra::ui {

void SetUpFixedDialog(QDialog* dialog, const QString& object_name, const QString& title, int width,
                      int height);
// Centres the window with its frame on the primary screen; a window not yet shown has no
// frame, so it is centred by its own rectangle.
void CentreOnScreen(QWidget* window);

}  // namespace sumbra::ui
