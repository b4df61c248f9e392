// Host names of a few folders, grouped by their case-folded form, so that finding a name
// case-insensitively does not read a large folder again for every file of a bulk copy.
//
// Folding works on the UTF-8 host name: CP932 upper-casing changes only the letters a to z,
// which are the same single bytes in UTF-8, and every other byte of a UTF-8 name is 0x80 or
// above, so two host names are equal after CP932 upper-casing exactly when they are equal
// after ASCII upper-casing.
//
// A kept listing follows the folder through the volume's change queue: whatever changed a
// folder before the queue was last applied, this program or another one, is in its listing.
// Folders the queue cannot watch (network and user-space file systems, or no notification at
// all) are read afresh every time.
#pragma once

#include <sys/stat.h>

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/posix/change_queue.h"

namespace sumbra::platform {

std::string AsciiUpper(std::string_view text);

class FolderIndex {
 public:
  explicit FolderIndex(ChangeQueue& changes) : changes_(changes) {}
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;

  // The host names in the open folder (device dev, inode ino) that fold to the same form as
  // host_name, as of the queue's last apply; nothing when the folder cannot be read, with
  // errno saying why.
  std::optional<std::vector<std::string>> Find(int folder_fd, dev_t dev, ino_t ino,
                                               const std::string& host_name);
  // One change from the queue.
  void Changed(const FolderChange& change);

 private:
  using Names = std::unordered_map<std::string, std::vector<std::string>>;
  struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    int watch = -1;
    Names by_folded_name;
  };
  static constexpr std::size_t kMaxFolders = 8;

  static bool Read(int folder_fd, Names& names);
  static void Add(Names& names, const std::string& host_name);
  static void Remove(Names& names, const std::string& host_name);
  void Drop(std::list<Listing>::iterator it);

  ChangeQueue& changes_;
  std::list<Listing> folders_;  // most recently used first
};

}  // namespace sumbra::platform
