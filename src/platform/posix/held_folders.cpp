#include "platform/posix/held_folders.h"

#include <fcntl.h>

#include <memory>

namespace sumbra::platform {

HeldFolders::~HeldFolders() { DropAll(); }

bool HeldFolders::Watched(Entry& entry) {
  if (entry.watch < 0) entry.watch = changes_.Watch(entry.at.fd->get());
  return entry.watch >= 0;
}

FolderRef HeldFolders::Hold(const BeneathFolder& root, const std::vector<std::string>& parts) {
  if (parts.empty() || root.outside) return nullptr;
  if (!root_held_) {
    root_ = {};
    root_.at = root;
    if (!Watched(root_)) return nullptr;
    root_held_ = true;
  }
  const std::uint64_t now = ++uses_;
  Entry* parent = &root_;
  std::string key;
  for (const auto& name : parts) {
    key += '/';
    key += name;
    auto found = held_.find(key);
    if (found != held_.end()) {
      parent = &found->second;
      parent->used = now;  // the folders on the way stay while this one is used
      continue;
    }
    // The parent's names are watched before the child is opened: whatever happens to the
    // child's name from then on is in the queue, and the next apply drops what is held here.
    if (!Watched(*parent)) return nullptr;
    // A real folder only: a link, or anything else, is for the walk to tell.
    int fd =
        ::openat(parent->at.fd->get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    Entry entry;
    entry.at.fd = std::make_shared<const FileDescriptor>(fd);
    entry.at.parts = parent->at.parts;
    entry.at.parts.push_back(name);
    entry.parent_watch = parent->watch;
    entry.name = name;
    entry.used = now;
    entry.folder = make_(entry.at);
    if (held_.size() >= kMaxHeld) LetGoOfOne();
    ++named_by_[entry.parent_watch];
    parent = &held_.emplace(key, std::move(entry)).first->second;
  }
  return parent->folder;
}

void HeldFolders::Changed(const FolderChange& change) {
  if (change.overflow || (change.gone && change.watch == root_.watch)) {
    DropAll();
    return;
  }
  if (!change.gone && named_by_.count(change.watch) == 0) return;
  std::vector<std::string> dropped;
  for (const auto& [key, entry] : held_) {
    if (change.gone ? entry.watch == change.watch
                    : entry.parent_watch == change.watch && entry.name == change.name) {
      dropped.push_back(key);
    }
  }
  for (const auto& key : dropped) DropFrom(key);
}

void HeldFolders::DropFrom(const std::string& key) {
  const std::string below = key + '/';
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->first == key || it->first.compare(0, below.size(), below) == 0) {
      if (it->second.watch >= 0) changes_.Unwatch(it->second.watch);
      if (--named_by_[it->second.parent_watch] == 0) named_by_.erase(it->second.parent_watch);
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
}

void HeldFolders::DropAll() {
  for (auto& [key, entry] : held_) {
    if (entry.watch >= 0) changes_.Unwatch(entry.watch);
  }
  held_.clear();
  named_by_.clear();
  if (root_held_) changes_.Unwatch(root_.watch);
  root_ = {};
  root_held_ = false;
}

void HeldFolders::LetGoOfOne() {
  auto oldest = held_.end();
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    // Never one on the way of the look-up in hand: it is about to hold a folder below it.
    if (it->second.used == uses_) continue;
    if (oldest != held_.end() && it->second.used >= oldest->second.used) continue;
    const std::string below = it->first + '/';
    bool has_below = false;
    for (const auto& [key, entry] : held_) {
      if (key.compare(0, below.size(), below) == 0) {
        has_below = true;
        break;
      }
    }
    if (!has_below) oldest = it;
  }
  if (oldest != held_.end()) DropFrom(std::string(oldest->first));  // a copy: the key goes
}

}  // namespace sumbra::platform
