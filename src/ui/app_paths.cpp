#include "ui/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

#include "platform/host_folder.h"
#include "ui/help_viewer.h"

namespace sumbra::ui {
namespace {

bool HoldsManual(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / kHelpFileName, ec);
}

// share/sumbra as seen from bin/, whatever prefix the program was installed under.
std::filesystem::path InstalledDataFolder(const std::string& program_folder) {
  return (std::filesystem::path(program_folder) / SUMBRA_BIN_TO_DATA_DIR).lexically_normal();
}

}  // namespace

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

std::string HelpSourceFolder(const std::string& program_folder) {
  const auto installed = InstalledDataFolder(program_folder);
  return HoldsManual(installed) ? installed.string() : program_folder;
}

DataFolder ChooseDataFolder(const std::string& program_folder) {
  // An installed program never writes beside itself, not even when root could: bin/ belongs
  // to the package manager.
  const bool installed = HoldsManual(InstalledDataFolder(program_folder));
  if (!installed && platform::HostFolderWritable(program_folder)) return {program_folder, true};
  return UserDataFolder();
}

std::string UserSettingsFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::string(xdg) + "/sumbra";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') {
    const passwd* entry = ::getpwuid(::geteuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  // With no home at all, a folder only root may make: the start then says it cannot create
  // its files, which is better than keeping them where anyone could.
  if (home == nullptr || *home != '/') home = "";
  return std::string(home) + "/.config/sumbra";
}

DataFolder UserDataFolder() {
  DataFolder folder{UserSettingsFolder(), false};
  std::error_code ec;
  std::filesystem::create_directories(folder.host_path, ec);
  return folder;
}

}  // namespace sumbra::ui
