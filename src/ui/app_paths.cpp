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

}  // namespace

std::string ProgramFolder() {
  return QCoreApplication::applicationDirPath().toStdString();
}

DataFolder ChooseDataFolder(const std::string& program_folder) {
  if (Writable(program_folder)) return {program_folder, true};
  DataFolder folder{UserSettingsFolder(), false};
  std::error_code ec;
  std::filesystem::create_directories(folder.host_path, ec);
  const auto help = std::filesystem::path(program_folder) / kHelpFileName;
  if (std::filesystem::exists(help, ec)) {
    std::filesystem::copy_file(help, std::filesystem::path(folder.host_path) / kHelpFileName,
                               std::filesystem::copy_options::update_existing, ec);
  }
  return folder;
}

}  // namespace sumbra::ui
