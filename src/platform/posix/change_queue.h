// The kernel's change notification of a volume's folders, shared by everything the volume keeps
// about them (the names of a few folders, the folders it holds open): one queue, one read of it
// applies every change made before that read to all of them.
//
// The kernel queues each change before the call that made it returns, so whatever changed a
// watched folder before a read, this program or another one, is in that read. Folders on file
// systems whose changes can come from elsewhere (network and user-space file systems) are never
// watched: nothing kept about them can be trusted.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace sumbra::platform {

// What happened in a watched folder: a name came (came) or went (name not empty), the folder
// itself is gone or no longer watched (gone), or changes were lost and nothing kept can be
// trusted (overflow, for every watch at once; watch is then -1).
struct FolderChange {
  int watch = -1;
  std::string_view name;
  bool came = false;
  bool gone = false;
  bool overflow = false;
};

class ChangeQueue {
 public:
  ChangeQueue() = default;
  ~ChangeQueue();
  ChangeQueue(const ChangeQueue&) = delete;
  ChangeQueue& operator=(const ChangeQueue&) = delete;

  // Whether changes of the open folder can be watched at all (a local file system, and the
  // notification available).
  bool CanWatch(int folder_fd);
  // A watch of the open folder's names (set through the descriptor, so it is on the folder that
  // is open), shared by whoever asks for the same folder; -1 when it cannot be set.
  int Watch(int folder_fd);
  // Gives up one use of a watch; the last use removes it.
  void Unwatch(int watch);
  // Hands every queued change to each of the listeners, in the order they came.
  void Apply(const std::function<void(const FolderChange&)>& first,
             const std::function<void(const FolderChange&)>& second);

 private:
  int notify_fd_ = -1;
  bool notify_failed_ = false;
  std::unordered_map<int, int> uses_;  // by watch
};

}  // namespace sumbra::platform
