// Host names of a few folders, grouped by their case-folded form, so that finding a name
// case-insensitively does not read a large folder again for every file of a bulk copy.
//
// Folding works on the UTF-8 host name: CP932 upper-casing changes only the letters a to z,
// which are the same single bytes in UTF-8, and every other byte of a UTF-8 name is 0x80 or
// above, so two host names are equal after CP932 upper-casing exactly when they are equal
// after ASCII upper-casing.
//
// A folder's listing is trusted only while the folder's device, inode, change time and
// modification time are those it was read at. The program's own changes are applied to the
// listing as it makes them (NoteAdded/NoteRemoved with the stamp taken just before the change).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sumbra::platform {

std::string AsciiUpper(std::string_view text);

struct FolderStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;

  bool operator==(const FolderStamp&) const = default;
};

std::optional<FolderStamp> StampOf(const std::string& host_folder);

class FolderIndex {
 public:
  // The host names in the folder that fold to the same form as host_name; nothing when the
  // folder cannot be read.
  std::optional<std::vector<std::string>> Find(const std::string& host_folder,
                                               const std::string& host_name);

  // Called around a change the program makes itself: `before` is the folder's stamp taken
  // just before the change. When the kept listing was current then, it is updated and
  // re-stamped; otherwise it is dropped and read again on the next Find.
  void NoteAdded(const std::string& host_folder, const std::optional<FolderStamp>& before,
                 const std::string& host_name);
  void NoteRemoved(const std::string& host_folder, const std::optional<FolderStamp>& before,
                   const std::string& host_name);

 private:
  struct Listing {
    FolderStamp stamp;
    std::unordered_map<std::string, std::vector<std::string>> by_folded_name;
  };
  static constexpr std::size_t kMaxFolders = 8;

  Listing* Current(const std::string& host_folder);
  void Note(const std::string& host_folder, const std::optional<FolderStamp>& before,
            const std::string& host_name, bool added);

  std::list<std::pair<std::string, Listing>> folders_;  // most recently used first
};

}  // namespace sumbra::platform
