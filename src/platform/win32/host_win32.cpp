// The Windows host: its default drives and the host paths a drive may map to.
#include "platform/host_fs.h"
#include "platform/win32/windows_api.h"

namespace sumbra::platform {

DriveMap DefaultDriveMap() {
  DriveMap drives;
  const DWORD present = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (present & (1u << i)) {
      const char letter = static_cast<char>('A' + i);
      drives[letter] = std::string(1, letter) + ":\\";
    }
  }
  return drives;
}

bool IsAbsoluteHostPath(const std::string& host_path) {
  // D:\data or D:/data; a network path \\server\share as well.
  if (host_path.size() >= 3 && host_path[1] == ':' &&
      (host_path[2] == '\\' || host_path[2] == '/')) {
    const char letter = host_path[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  }
  return host_path.size() > 2 && (host_path[0] == '\\' || host_path[0] == '/') &&
         (host_path[1] == '\\' || host_path[1] == '/');
}

}  // namespace sumbra::platform
