// The texts of Qt's own dialogs (the file dialogs, their overwrite prompt, the edit menus)
// in Japanese, as the rest of the program speaks.
#pragma once

class QCoreApplication;

namespace sumbra::ui {

// Loads Qt's Japanese translations into app. False when they are not installed: the
// program then runs with Qt's English texts in those dialogs.
bool InstallQtJapanese(QCoreApplication& app);

}  // namespace sumbra::ui
