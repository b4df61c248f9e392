#include "platform/host_folder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace sumbra::platform {

// Root passes every access() test, so the write bits decide for root.
bool HostFolderWritable(const std::string& host_path) {
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::access(host_path.c_str(), W_OK | X_OK) != 0) return false;
  return ::geteuid() != 0 || (st.st_mode & 0222) != 0;
}

}  // namespace sumbra::platform
