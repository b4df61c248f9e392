// The two-step copy of a backend that has no staging of its own: nothing is done ahead, and
// the whole copy is made when its turn comes, so its effects and failures are CopyFile's.
#include <cerrno>
#include <memory>
#include <string>

#include "platform/dos_fs.h"

namespace sumbra::platform {
namespace {

class DeferredCopy : public StagedCopy {
 public:
  DeferredCopy(std::string_view source, std::string_view destination, CopyProgress progress,
               CopyDurability durability)
      : source(source),
        destination(destination),
        progress(std::move(progress)),
        durability(durability) {}

  std::string source;
  std::string destination;
  CopyProgress progress;
  CopyDurability durability;
};

}  // namespace

std::unique_ptr<StagedCopy> DosFs::StageCopy(std::string_view source, std::string_view destination,
                                             const CopyProgress& progress,
                                             CopyDurability durability, DosError* error) {
  if (error) *error = {};
  return std::make_unique<DeferredCopy>(source, destination, progress, durability);
}

bool DosFs::PublishCopy(std::unique_ptr<StagedCopy> staged, FileStamp* copied_source,
                        FileStamp* copy, DosError* error) {
  auto* deferred = dynamic_cast<DeferredCopy*>(staged.get());
  if (!deferred) {
    // A copy staged by another DosFs: publishing it here could only be wrong.
    if (error) *error = {EINVAL, "publish", "", {}, ErrorSide::kDestination};
    return false;
  }
  return CopyFile(deferred->source, deferred->destination, deferred->progress, deferred->durability,
                  copied_source, copy, error);
}

}  // namespace sumbra::platform
