#include "ui/program.h"

#include <QApplication>
#include <QScreen>

#include "platform/host_fs.h"
#include "platform/profile.h"
#include "ui/app_paths.h"
#include "ui/app_windows.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/qt_language.h"

namespace sumbra::ui {

int RunDesktop(QApplication& app, const std::function<void(AppWindows&)>& on_shown) {
  InstallFontSubstitutes();
  InstallQtJapanese(app);

  const DataFolder data = ChooseDataFolder(ProgramFolder());
  // The drive map lives in the settings file too, so it is read before the file system.
  const platform::ProfileFile drives_source(data.host_path + "/Sumbra.ini");
  std::unique_ptr<platform::DosFs> host_fs =
      platform::MakeHostFs(platform::DriveMapFromProfile(drives_source));
  platform::DosFs& fs = *host_fs;
  if (!fs.DosPathOf(data.host_path)) {
    Dialogs::Message(nullptr,
                     QStringLiteral("%1 はどのドライブにも割り当てられていません")
                         .arg(QString::fromStdString(data.host_path)),
                     BoxStyle::Error, BoxButtons::Ok);
    return 1;
  }

  StartupEnv env;
  env.screen = app.primaryScreen()->geometry().size();
  env.data_folder = data.host_path;
  AppWindows windows(fs, env);
  windows.Form1->show();
  if (on_shown) on_shown(windows);
  return app.exec();
}

}  // namespace sumbra::ui
