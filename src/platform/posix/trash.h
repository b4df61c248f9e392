// The desktop's trash, as every Linux file manager keeps it: what a real run replaces or
// deletes is linked or renamed into the trash of its own file system, never copied, with the
// note of where it came from written first, so the file manager lists it and can put it back.
// The trash of the home file system is $XDG_DATA_HOME/Trash; any other file system has one in
// its top folder: .Trash/$uid where the administrator made a sticky .Trash, else .Trash-$uid.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/trash_entry.h"

namespace sumbra::platform {

// How a file gets into its trash: a second name for it there, so the name it has stays taken
// until a new file is renamed over it (a replace readers never see half done), or its name
// itself moved there (a delete).
enum class TrashHow { kLink, kMove };

// The trash folders found, one per file system, looked for once per file system and run.
class Trash {
 public:
  // A file (not a folder) at host_path, whose own status is st, into the trash of its file
  // system. Nothing when no trash can take it; errno is then set and why says it in words.
  // before, when given, hears of the entry once its note is written and before the file gets
  // there, so a journal can name the entry before anything moves.
  // The file is taken as dir_fd and name when given (the folder its caller's checks used, so
  // a folder swapped meanwhile cannot redirect it), else by host_path; host_path is what the
  // note says either way.
  std::optional<TrashEntry> Put(const std::string& host_path, const struct stat& st, TrashHow how,
                                std::string& why,
                                const std::function<void(const TrashEntry&)>& before = {},
                                int dir_fd = AT_FDCWD, const char* name = nullptr);
  // Undoes a Put whose file is still where the trash has it: a linked file loses its second
  // name, a moved one goes back to host_path (never over a file that took the name since).
  bool TakeBack(const TrashEntry& entry, TrashHow how, const std::string& host_path);

 private:
  struct Found {
    std::string folder;     // empty when this file system has no trash we can use
    std::string path_base;  // what the Path of an entry is relative to; empty: absolute paths
    std::string why;
    int error = 0;
  };
  const Found& FolderFor(const std::string& host_path, dev_t device);

  std::map<dev_t, Found> found_;
  // By trash folder and name: the first version number not yet seen taken there.
  std::map<std::string, std::uint64_t> next_number_;
};

// The Path line's value for a host path, percent-encoded as the trash notes want it, and back.
std::string TrashPathEncode(const std::string& path);
std::optional<std::string> TrashPathDecode(const std::string& text);
// The trash note of a file that was at path (absolute, or relative to the trash's top folder).
std::string TrashInfoText(const std::string& path, std::time_t deleted_at);
// The original path a trash entry's note names, made absolute; nothing when it cannot be read.
std::optional<std::string> TrashEntryOrigin(const TrashEntry& entry);

}  // namespace sumbra::platform
