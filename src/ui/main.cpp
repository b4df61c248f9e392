// The desktop program: five windows, the main one shown, until the main window closes.
#include <QApplication>
#include <QScreen>

#include "platform/posix_fs.h"
#include "platform/profile.h"
#include "ui/app_paths.h"
#include "ui/app_windows.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"

int main(int argc, char** argv) {
  using namespace sumbra;
  QApplication app(argc, argv);
  ui::InstallFontSubstitutes();
  // The help file is named bare; the help command makes the program's folder current.
  app.setProperty("helpFile", QStringLiteral("Sumbra.hlp"));

  const ui::DataFolder data = ui::ChooseDataFolder(ui::ProgramFolder());
  // The drive map lives in the settings file too, so it is read before the file system.
  const platform::ProfileFile drives_source(data.host_path + "/Sumbra.ini");
  platform::PosixFs fs(platform::DriveMapFromProfile(drives_source));
  if (!fs.DosPathOf(data.host_path)) {
    ui::Dialogs::Message(
        nullptr,
        QStringLiteral("%1 はどのドライブにも割り当てられていません").arg(
            QString::fromStdString(data.host_path)),
        BoxStyle::Error, BoxButtons::Ok);
    return 1;
  }

  ui::StartupEnv env;
  env.screen = app.primaryScreen()->geometry().size();
  env.data_folder = data.host_path;
  int result = 0;
  {
    ui::AppWindows windows(fs, env);
    windows.Form1->show();
    result = app.exec();
  }
  return result;
}
