#include "ui/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

#include "ui/help_viewer.h"

namespace sumbra::ui {
namespace {

// Root passes every access() test, so a folder without any write bit counts as read-only
// for root too, as the file system layer treats read-only files.
bool Writable(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  return ::geteuid() != 0 || (st.st_mode & 0222) != 0;
}

std::string UserSettingsFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::string(xdg) + "/sumbra";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/sumbra";
}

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
  if (!installed && Writable(program_folder)) return {program_folder, true};
  return UserDataFolder(program_folder);
}

DataFolder UserDataFolder(const std::string& program_folder) {
  DataFolder folder{UserSettingsFolder(), false};
  std::error_code ec;
  std::filesystem::create_directories(folder.host_path, ec);
  const auto help = std::filesystem::path(HelpSourceFolder(program_folder)) / kHelpFileName;
  if (std::filesystem::exists(help, ec)) {
    std::filesystem::copy_file(help, std::filesystem::path(folder.host_path) / kHelpFileName,
                               std::filesystem::copy_options::update_existing, ec);
  }
  return folder;
}

}  // namespace sumbra::ui
