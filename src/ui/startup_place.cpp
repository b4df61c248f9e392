#include "ui/startup_place.h"

#include <QDir>
#include <QString>

#include <filesystem>

#include "app/settings.h"
#include "platform/profile.h"
#include "ui/dialogs.h"

namespace sumbra::ui {
namespace {

bool OnADrive(const platform::DriveMap& drives, const std::string& folder) {
  return platform::MakeHostFs(drives)->DosPathOf(folder).has_value();
}

void TellUnmapped(const std::string& folder) {
  Dialogs::Message(nullptr,
                   QStringLiteral("%1 はどのドライブにも割り当てられていません")
                       .arg(QString::fromStdString(folder)),
                   BoxStyle::Error, BoxButtons::Ok);
}

// Whether folder is root or lies beneath it.
bool Within(const std::string& folder, const std::string& root) {
  const std::filesystem::path rest =
      std::filesystem::path(folder).lexically_normal().lexically_relative(
          std::filesystem::path(root).lexically_normal());
  return !rest.empty() && *rest.begin() != "..";
}

// The user's home; when no drive reaches it, the first drive that does not hold the settings
// folder, which is no folder to copy from or to; when every drive holds it, nothing (the
// settings folder, as the only one there is).
std::string FirstFolder(const StartupPlace& place) {
  const std::string home = QDir::homePath().toStdString();
  if (OnADrive(place.drives, home)) return home;
  for (const auto& [letter, root] : place.drives) {
    if (!Within(place.data.host_path, root)) return root;
  }
  return {};
}

}  // namespace

std::optional<StartupPlace> FindStartupPlace(const std::string& program_folder) {
  StartupPlace place{ChooseDataFolder(program_folder), {}, {}};
  // The drive map lives in the settings file too, so it is read before the file system.
  const platform::ProfileFile drives_source(place.data.host_path + "/" + kSettingsFileName);
  place.drives = platform::DriveMapFromProfile(drives_source);
  place.links_out = platform::LinksOutFromProfile(drives_source);
  if (OnADrive(place.drives, place.data.host_path)) return place;

  TellUnmapped(place.data.host_path);
  // The default drives hold every host folder; the settings file whose Drives section
  // missed is left as it is for the user to mend.
  place = {UserDataFolder(), platform::DefaultDriveMap(), {}};
  if (OnADrive(place.drives, place.data.host_path)) return place;
  TellUnmapped(place.data.host_path);
  return std::nullopt;
}

StartupEnv StartupEnvAt(const StartupPlace& place, QSize screen) {
  StartupEnv env;
  env.screen = screen;
  env.data_folder = place.data.host_path;
  if (!place.data.beside_program) env.first_folder = FirstFolder(place);
  return env;
}

}  // namespace sumbra::ui
