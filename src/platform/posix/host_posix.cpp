// The POSIX host: its default drives and its backend.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host_fs.h"
#include "platform/posix_fs.h"

namespace sumbra::platform {

DriveMap DefaultDriveMap() {
  DriveMap drives;
  drives['Z'] = "/";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') {
    if (const passwd* entry = ::getpwuid(::geteuid())) home = entry->pw_dir;
  }
  if (home != nullptr && *home == '/') drives['C'] = home;
  return drives;
}

bool IsAbsoluteHostPath(const std::string& host_path) {
  return !host_path.empty() && host_path.front() == '/';
}

std::unique_ptr<DosFs> MakeHostFs(DriveMap drives, const std::set<char>& links_out) {
  return std::make_unique<PosixFs>(std::move(drives), links_out);
}

}  // namespace sumbra::platform
