// Where a file kept from a run lies in its trash, as the journal records it and the undo finds
// it again.
#pragma once

#include <string>

namespace sumbra::platform {

// One file in a trash: files/NAME holds it, info/NAME.trashinfo says where it came from.
struct TrashEntry {
  std::string folder;  // the trash folder (host path), holding files/ and info/
  std::string name;
  std::string FilePath() const { return folder + "/files/" + name; }
  std::string InfoPath() const { return folder + "/info/" + name + ".trashinfo"; }
  bool operator==(const TrashEntry&) const = default;
};

}  // namespace sumbra::platform
