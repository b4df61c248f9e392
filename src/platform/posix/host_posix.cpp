// The POSIX host: its default drives.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host_fs.h"

namespace sumbra::platform {

DriveMap DefaultDriveMap() {
  DriveMap drives;
  drives['Z'] = "/";
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME gives way to the effective user's password entry.
  if (home == nullptr || *home != '/') {
    if (const passwd* entry = ::getpwuid(::geteuid())) home = entry->pw_dir;
  }
  // Tested again, since a failed lookup leaves a relative HOME in place; C is then left unset.
  if (home != nullptr && *home == '/') drives['C'] = home;
  return drives;
}

bool IsAbsoluteHostPath(const std::string& host_path) {
  return !host_path.empty() && host_path.front() == '/';
}

}  // namespace sumbra::platform
