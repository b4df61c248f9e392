// A drive on a POSIX host: its root folder held open, every name resolved beneath it one
// descriptor at a time (so no link and no folder swapped on the way leads a step out of the
// drive), DOS attributes in the user.DOSATTRIB extended attribute, new content in nameless
// temporaries linked into place, and the old files kept in the freedesktop trash.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_volume.h"
#include "platform/posix/change_queue.h"
#include "platform/posix/folder_index.h"
#include "platform/posix/held_folders.h"
#include "platform/posix/posix_beneath.h"
#include "platform/posix/trash.h"

namespace sumbra::platform {

struct PosixVolumeOptions {
  // A copy's temporary has no name until it is published where the host allows; off, it is a
  // hidden named file from the start, as on file systems that cannot make a nameless one.
  bool nameless_temporaries = true;
};

class PosixVolume : public HostVolume {
 public:
  PosixVolume(const DriveEntry& drive, PosixVolumeOptions options = {});

  VolumeError Root(FolderRef& out) override;
  VolumeError OpenFolder(const std::vector<std::string>& names, FolderRef& out) override;
  VolumeError OpenChild(const FolderRef& folder, const std::string& name, FolderRef& out) override;
  VolumeError List(const FolderRef& folder, std::vector<RawEntry>& out) override;
  VolumeError Spellings(const FolderRef& folder, const std::string& name,
                        std::vector<std::string>& out) override;
  VolumeError Look(const FolderRef& folder, const std::string& name, EntryStatus& out,
                   bool with_attributes) override;
  VolumeError LookThrough(const FolderRef& folder, const std::string& name,
                          EntryStatus& out) override;
  VolumeError Identity(const FolderRef& folder, bool parent, EntryStatus& out) override;
  VolumeError Follow(const FolderRef& folder, const std::string& name, VolumeTarget& out,
                     EntryStatus& status) override;
  VolumeError OpenRead(const VolumeTarget& at, std::unique_ptr<VolumeFile>& out,
                       EntryStatus& status) override;
  VolumeError OpenWrite(const VolumeTarget& at, bool create, bool truncate,
                        std::unique_ptr<VolumeFile>& out, EntryStatus& status) override;
  VolumeError CreateTemporary(const FolderRef& folder,
                              std::unique_ptr<VolumeTemporary>& out) override;
  VolumeError Read(VolumeFile& from, char* buffer, std::size_t max, std::size_t& moved) override;
  VolumeError Write(VolumeFile& to, const char* data, std::size_t size) override;
  VolumeError CopyRange(VolumeFile& from, VolumeFile& to, std::size_t max,
                        std::size_t& moved) override;
  VolumeError Status(VolumeFile& file, EntryStatus& out) override;
  VolumeError SetAttributes(VolumeFile& file, int attr, const std::string& record,
                            std::uint32_t mode, bool& lost) override;
  VolumeError SetAttributesAt(const VolumeTarget& at, int attr, const std::string& record,
                              bool& lost) override;
  VolumeError SetTime(VolumeFile& file, std::int64_t mtime_ns) override;
  void KeepOwner(VolumeFile& file, std::uint32_t owner, std::uint32_t group) override;
  VolumeError Flush(VolumeFile& file) override;
  VolumeError FlushFolder(const FolderRef& folder) override;
  VolumeError FlushAll(const FolderRef& folder) override;
  VolumeError Publish(std::unique_ptr<VolumeTemporary> temporary, const std::string& name,
                      bool replacing) override;
  VolumeError Rename(const FolderRef& from, const std::string& name, const FolderRef& to,
                     const std::string& new_name) override;
  VolumeError Delete(const FolderRef& folder, const std::string& name,
                     const EntryStatus* expected) override;
  VolumeError MakeFolder(const FolderRef& folder, const std::string& name) override;
  VolumeError RemoveFolder(const FolderRef& folder, const std::string& name) override;
  VolumeError Keep(const FolderRef& folder, const std::string& name, KeepHow how, KeptFile& out,
                   std::string& why,
                   const std::function<void(const KeptFile&)>& before = {}) override;
  bool TakeBack(const KeptFile& kept, KeepHow how, const FolderRef& folder,
                const std::string& name) override;
  std::string Shown(const FolderRef& folder, const std::string& name) const override;
  const std::string& HostRoot() const override { return drive_.root(); }
  std::string RealRoot() const override { return drive_.real_root(); }

 private:
  FolderRef Held(BeneathFolder at, std::string shown, bool readable = false) const;
  // The host path of the folder at names below the drive's root, as it is shown.
  std::string ShownPath(const std::vector<std::string>& names) const;
  // Removes what killed copies left in a folder, once per folder for as long as the volume
  // lives: the leftovers are hidden, can be as large as the file, and nothing else ever
  // removes them. Tells of those it leaves because nothing there can prove them leftovers.
  void SweepOnce(const FolderRef& folder);
  // Every change the queue holds applied to the index and the held folders; under the
  // changes' lock.
  void ApplyChanges();
  // Counts a step that may change a folder's names once it has returned, when the change
  // queue holds it: a look-up that read the queue before then must read it again.
  struct ChangeMade {
    PosixVolume& volume;
    ~ChangeMade() { volume.own_changes_.fetch_add(1, std::memory_order_release); }
  };

  DriveRoot drive_;
  PosixVolumeOptions options_;
  std::mutex root_mutex_;
  FolderRef root_;
  // The change queue, and what it keeps current: the folder index and the held folders.
  std::mutex changes_mutex_;
  ChangeQueue changes_;
  FolderIndex index_{changes_};
  HeldFolders held_;
  std::atomic<std::uint64_t> own_changes_{0};
  std::mutex swept_mutex_;
  std::set<std::pair<dev_t, ino_t>> swept_folders_;
  std::mutex trash_mutex_;
  Trash trash_;
};

}  // namespace sumbra::platform
