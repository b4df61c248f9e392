#include "ui/program.h"

#include <QApplication>
#include <QScreen>

#include "platform/host_fs.h"
#include "ui/app_windows.h"
#include "ui/fonts.h"
#include "ui/qt_language.h"
#include "ui/startup_place.h"

namespace sumbra::ui {

int RunDesktop(QApplication& app, const std::function<void(AppWindows&)>& on_shown) {
  InstallFontSubstitutes();
  InstallQtJapanese(app);

  const std::optional<StartupPlace> place = FindStartupPlace(ProgramFolder());
  if (!place) return 1;
  std::unique_ptr<platform::DosFs> host_fs = platform::MakeHostFs(place->drives, place->links_out);
  platform::DosFs& fs = *host_fs;

  StartupEnv env;
  env.screen = app.primaryScreen()->geometry().size();
  env.data_folder = place->data.host_path;
  AppWindows windows(fs, env);
  windows.Form1->show();
  if (on_shown) on_shown(windows);
  return app.exec();
}

}  // namespace sumbra::ui
