#include "ui/program.h"

#include <QApplication>
#include <QScreen>

#include "platform/host_fs.h"
#include "ui/app_windows.h"
#include "ui/fonts.h"
#include "ui/help_viewer.h"
#include "ui/program_icon.h"
#include "ui/qt_language.h"
#include "ui/startup_place.h"

namespace sumbra::ui {

void PrepareApplication(QApplication& app) {
  InstallFontSubstitutes();
  InstallQtJapanese(app);
  // Every window without an icon of its own takes the application's, message boxes and file
  // dialogs included, so a taskbar or a window switcher never shows a generic one.
  QApplication::setWindowIcon(ProgramIcon());
  // Lets the desktop match the window with the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.sumbra.Sumbra"));
}

int RunDesktop(QApplication& app, const std::function<void(AppWindows&)>& on_shown) {
  PrepareApplication(app);
  const std::string program_folder = ProgramFolder();
  // The program names its manual once, where it was installed or built: it is read there.
  SetManualFolder(QString::fromStdString(HelpSourceFolder(program_folder)));

  const std::optional<StartupPlace> place = FindStartupPlace(program_folder);
  if (!place) return 1;
  std::unique_ptr<platform::DosFs> host_fs = platform::MakeHostFs(place->drives, place->links_out);
  platform::DosFs& fs = *host_fs;

  // Device-independent pixels: the screen as the user has it at any scale.
  AppWindows windows(fs, StartupEnvAt(*place, app.primaryScreen()->geometry().size()));
  windows.Form1->show();
  if (on_shown) on_shown(windows);
  return app.exec();
}

}  // namespace sumbra::ui
