// Host names of a few folders, grouped by their case-folded form, so that finding a name
// case-insensitively does not read a large folder again for every file of a bulk copy.
//
// Folding works on the UTF-8 host name: CP932 upper-casing changes only the letters a to z,
// which are the same single bytes in UTF-8, and every other byte of a UTF-8 name is 0x80 or
// above, so two host names are equal after CP932 upper-casing exactly when they are equal
// after ASCII upper-casing.
//
// A kept listing follows the folder through the kernel's change notification, which queues
// each change before the call that made it returns: whatever changed a folder before a Find,
// this program or another one, is applied to its listing first. Folders on file systems whose
// changes can come from elsewhere (network and user-space file systems) are read afresh every
// time, as is everything when the notification is not available.
#pragma once

#include <sys/stat.h>

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sumbra::platform {

std::string AsciiUpper(std::string_view text);

class FolderIndex {
 public:
  FolderIndex() = default;
  ~FolderIndex();
  FolderIndex(const FolderIndex&) = delete;
  FolderIndex& operator=(const FolderIndex&) = delete;

  // The host names in the open folder that fold to the same form as host_name; nothing when
  // the folder cannot be read, with errno saying why.
  std::optional<std::vector<std::string>> Find(int folder_fd, const std::string& host_name);
  // The same for an open folder whose device and inode the caller knows already.
  std::optional<std::vector<std::string>> Find(int folder_fd, dev_t dev, ino_t ino,
                                               const std::string& host_name);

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
  bool Watching();
  void ApplyChanges();
  void Drop(std::list<Listing>::iterator it, bool remove_watch);

  int notify_fd_ = -1;
  bool notify_failed_ = false;
  std::list<Listing> folders_;  // most recently used first
};

}  // namespace sumbra::platform
