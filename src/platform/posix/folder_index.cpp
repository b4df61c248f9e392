/*
 * Finds the names in a folder that match a given one regardless of ASCII case, using listings kept
 * for the folders asked about last. Find picks a listing by device and inode, or watches and reads
 * the folder to make one; Changed then edits it as the queue reports names coming and going. Each
 * kept listing holds one use of a watch, which Drop gives back. Find does not apply the queue
 * itself, so that has to happen first for its answer to include recent changes.
 */
#include "platform/posix/folder_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// Gives back every watch through changes_, so the queue must outlive the index.
FolderIndex::~FolderIndex() {
  while (!folders_.empty()) Drop(folders_.begin());
}

void FolderIndex::Add(Names& names, const std::string& host_name) {
  auto& same = names[AsciiUpper(host_name)];
  // A name may arrive twice, from the read and from a queued change, and must be kept once.
  if (std::find(same.begin(), same.end(), host_name) == same.end()) same.push_back(host_name);
}

void FolderIndex::Remove(Names& names, const std::string& host_name) {
  auto it = names.find(AsciiUpper(host_name));
  if (it == names.end()) return;
  auto found = std::find(it->second.begin(), it->second.end(), host_name);
  if (found != it->second.end()) it->second.erase(found);
  if (it->second.empty()) names.erase(it);
}

bool FolderIndex::Read(int folder_fd, Names& names) {
  // Opening "." anew gives the listing its own read position, and closedir leaves the caller's
  // descriptor open.
  int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (dirent* entry = ::readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    Add(names, entry->d_name);
  }
  return true;
}

void FolderIndex::Drop(std::list<Listing>::iterator it) {
  changes_.Unwatch(it->watch);
  folders_.erase(it);
}

void FolderIndex::Changed(const FolderChange& change) {
  if (change.overflow) {
    // Changes were lost: nothing kept can be trusted any more.
    while (!folders_.empty()) Drop(folders_.begin());
    return;
  }
  auto it = std::find_if(folders_.begin(), folders_.end(),
                         [&](const Listing& listing) { return listing.watch == change.watch; });
  if (it == folders_.end()) return;
  if (change.gone) {
    // If the kernel has already ended the watch, the queue has forgotten its number and Unwatch
    // does nothing.
    Drop(it);
    return;
  }
  if (change.came) {
    Add(it->by_folded_name, std::string(change.name));
  } else {
    Remove(it->by_folded_name, std::string(change.name));
  }
}

std::optional<std::vector<std::string>> FolderIndex::Find(int folder_fd, dev_t dev, ino_t ino,
                                                          const std::string& host_name) {
  const Names* names = nullptr;
  Names uncached;
  auto it = std::find_if(folders_.begin(), folders_.end(), [&](const Listing& listing) {
    return listing.dev == dev && listing.ino == ino;
  });
  if (it != folders_.end()) {
    // Splicing moves the entry to the front without copying its names, which keeps the list in
    // order of use.
    folders_.splice(folders_.begin(), folders_, it);
    names = &folders_.front().by_folded_name;
  } else if (int watch = changes_.Watch(folder_fd); watch >= 0) {
    // Watch first, then read: a change made meanwhile is both read and queued, and applying
    // it again changes nothing.
    Listing listing;
    listing.dev = dev;
    listing.ino = ino;
    listing.watch = watch;
    if (!Read(folder_fd, listing.by_folded_name)) {
      const int error = errno;  // why the folder could not be read, for the caller
      changes_.Unwatch(watch);
      errno = error;
      return std::nullopt;
    }
    folders_.push_front(std::move(listing));
    // A ninth folder pushes out the one unused longest, never the one just added.
    if (folders_.size() > kMaxFolders) Drop(std::prev(folders_.end()));
    names = &folders_.front().by_folded_name;
  }
  if (names == nullptr) {
    if (!Read(folder_fd, uncached)) return std::nullopt;
    names = &uncached;
  }
  // "Readme.txt" and "README.TXT" both sit under "README.TXT", so either finds both.
  auto found = names->find(AsciiUpper(host_name));
  if (found == names->end()) return std::vector<std::string>{};
  return found->second;
}

}  // namespace sumbra::platform
