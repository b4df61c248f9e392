/*
 * Answers case-insensitive name look-ups from listings kept in memory, one per host folder. A
 * look-up stats the folder first and reads its entries only when no listing with an equal stamp is
 * kept. After a change of the program's own, the caller reports the name with the stamp it took
 * beforehand, and the listing is patched instead of read again. The list's order is the order of
 * last look-up, which decides what is dropped when it grows too long.
 */
#include "platform/folder_index.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace sumbra::platform {

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::optional<FolderStamp> StampOf(const std::string& host_folder) {
  struct stat st {};
  if (::stat(host_folder.c_str(), &st) != 0) return std::nullopt;
  FolderStamp stamp;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  // Widened before multiplying, so the product is computed in 64 bits: 5 s and 20 ns give
  // 5000000020.
  stamp.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

FolderIndex::Listing* FolderIndex::Current(const std::string& host_folder) {
  // Taken before the entries are read, so a change during the reading that moves the folder's
  // times causes another read next time.
  auto stamp = StampOf(host_folder);
  if (!stamp) return nullptr;
  auto it = std::find_if(folders_.begin(), folders_.end(),
                         [&](const auto& entry) { return entry.first == host_folder; });
  if (it != folders_.end()) {
    if (it->second.stamp == *stamp) {
      // Splicing relinks the node without copying the listing.
      folders_.splice(folders_.begin(), folders_, it);
      return &folders_.front().second;
    }
    folders_.erase(it);
  }

  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(host_folder.c_str()), ::closedir);
  if (!dir) return nullptr;
  Listing listing;
  listing.stamp = *stamp;
  while (dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    listing.by_folded_name[AsciiUpper(entry->d_name)].emplace_back(entry->d_name);
  }
  folders_.emplace_front(host_folder, std::move(listing));
  // The ninth folder pushes out the one at the back, never the one just added.
  if (folders_.size() > kMaxFolders) folders_.pop_back();
  return &folders_.front().second;
}

std::optional<std::vector<std::string>> FolderIndex::Find(const std::string& host_folder,
                                                          const std::string& host_name) {
  Listing* listing = Current(host_folder);
  if (!listing) return std::nullopt;
  auto it = listing->by_folded_name.find(AsciiUpper(host_name));
  // An empty list means the folder was read and has no such name; nullopt means it could not be
  // read.
  if (it == listing->by_folded_name.end()) return std::vector<std::string>{};
  return it->second;
}

void FolderIndex::Note(const std::string& host_folder, const std::optional<FolderStamp>& before,
                       const std::string& host_name, bool added) {
  auto it = std::find_if(folders_.begin(), folders_.end(),
                         [&](const auto& entry) { return entry.first == host_folder; });
  if (it == folders_.end()) return;
  // Must run after the change itself, or the listing would keep a stamp already out of date.
  auto after = StampOf(host_folder);
  if (!before || !after || !(it->second.stamp == *before)) {
    folders_.erase(it);  // changed by someone else as well: read it again when next needed
    return;
  }
  // May create an empty group, or leave one after a removal; Find then returns the same empty list
  // as for an unknown name.
  auto& names = it->second.by_folded_name[AsciiUpper(host_name)];
  auto found = std::find(names.begin(), names.end(), host_name);
  if (added && found == names.end()) names.push_back(host_name);
  if (!added && found != names.end()) names.erase(found);
  it->second.stamp = *after;
}

void FolderIndex::NoteAdded(const std::string& host_folder,
                            const std::optional<FolderStamp>& before,
                            const std::string& host_name) {
  Note(host_folder, before, host_name, true);
}

void FolderIndex::NoteRemoved(const std::string& host_folder,
                              const std::optional<FolderStamp>& before,
                              const std::string& host_name) {
  Note(host_folder, before, host_name, false);
}

}  // namespace sumbra::platform
