// The folders a pass works in, held open between its files, so a folder is opened beneath its
// drive once and not for every file that lands in it or comes from it.
//
// A held folder must still be the one its path names beneath the drive's root when a step acts
// on it: renamed out of the drive, or removed and a link put in its place, it would take the
// step with it. Each folder held has its parent watched on the volume's change queue, and
// every folder up to the root with it; a name of the chain that came, went or was renamed
// over, a watched folder gone, or changes lost drop the folder and all held below it, and the
// next look-up opens it afresh (and meets the link, or finds nothing). So one read of the queue
// before a look-up proves the whole chain, for less than one walk from the root costs.
//
// Only real folders are held, opened one name at a time without following a link; a path with
// a link on the way, or on a file system the queue cannot watch, is walked every time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host_volume.h"
#include "platform/posix/change_queue.h"
#include "platform/posix/posix_beneath.h"

namespace sumbra::platform {

class HeldFolders {
 public:
  // make gives the volume's own record of a folder opened beneath the root at parts.
  using MakeFolder = std::function<FolderRef(BeneathFolder at)>;
  HeldFolders(ChangeQueue& changes, MakeFolder make) : changes_(changes), make_(std::move(make)) {}
  ~HeldFolders();
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;

  // The folder below root named by parts (host names, none "." or ".." or holding '/'), as the
  // queue's last apply left it: held from before, or opened now from the nearest held folder
  // on the way and held. Null when it cannot be held: the caller walks as for any folder.
  FolderRef Hold(const BeneathFolder& root, const std::vector<std::string>& parts);
  // One change from the queue.
  void Changed(const FolderChange& change);

 private:
  struct Entry {
    BeneathFolder at;
    FolderRef folder;
    int watch = -1;         // of its own names, set once a folder below it is held
    int parent_watch = -1;  // the watch that tells of its own name
    std::string name;
    std::uint64_t used = 0;
  };
  static constexpr std::size_t kMaxHeld = 64;

  // The folder's own names watched; false when they cannot be.
  bool Watched(Entry& entry);
  // The entry of key and every one below it.
  void DropFrom(const std::string& key);
  void DropAll();
  // Makes room by letting go of the folder used longest ago that has none held below it.
  void LetGoOfOne();

  ChangeQueue& changes_;
  MakeFolder make_;
  Entry root_;
  bool root_held_ = false;
  std::unordered_map<std::string, Entry> held_;  // by the parts joined with '/'
  // How many held folders each watch tells of by name: most changes (the pass's own new files)
  // come on a watch that tells of none, and need no search.
  std::unordered_map<int, int> named_by_;
  std::uint64_t uses_ = 0;
};

}  // namespace sumbra::platform
