// The DOS file system of this build: the DOS layer over the host's volumes.
#include "platform/dos/dos_layer.h"
#include "platform/host_fs.h"

namespace sumbra::platform {

std::unique_ptr<DosFs> MakeHostFs(DriveMap drives, const std::set<char>& links_out) {
  return std::make_unique<DosLayer>(std::move(drives), links_out);
}

}  // namespace sumbra::platform
