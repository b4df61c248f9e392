// The drive letters: Z: and C: by default, or the settings file's Drives section.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix_fs.h"
#include "platform/sjis.h"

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

DriveMap DriveMapFromProfile(const ProfileFile& profile) {
  DriveMap drives;
  for (const auto& [key, value] : profile.ReadSection("Drives")) {
    if (key.size() != 1) continue;
    char letter = key[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') continue;
    // The settings file is CP932 text throughout, so a folder name in it is too; an entry
    // that has no exact host form, or is not an absolute folder, maps no drive.
    auto host = sjis::ToUtf8(value);
    if (!host || host->empty() || host->front() != '/') continue;
    drives[letter] = *host;
  }
  if (drives.empty()) return DefaultDriveMap();
  return drives;
}

}  // namespace sumbra::platform
