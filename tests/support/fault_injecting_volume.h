// A host volume over the real POSIX one that fails as a broken disk would (a full disk after
// so many bytes of a file, a flush that cannot write back) and lets a test strike between any
// two steps of an operation, as another user might, so the DOS layer above it can be shown to
// lose nothing. Drives() gives the DOS layer over such volumes for a test's drive map.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/dos_layer.h"
#include "platform/posix/posix_volume.h"
#include "platform/posix_paths.h"

namespace sumbra::testing {

// The faults, shared by every volume of one DOS layer; a test changes them as it goes.
struct VolumeFaults {
  // The bytes of one file's content the disk takes before it is full; negative: no limit.
  long long fail_writes_after = -1;
  bool fail_flushes = false;
  // Copies write into a hidden named temporary, as on file systems that cannot make a nameless
  // one, instead of a nameless one.
  bool named_temporary_files = false;
  // The host copies no content itself, as between two kinds of volume: the layer reads and
  // writes.
  bool no_kernel_copy = false;
  // Runs before every step a volume takes, named by the step ("look", "delete", ...).
  std::function<void(std::string_view step)> between_steps;
};

class FaultInjectingVolume : public platform::HostVolume {
 public:
  // named makes the temporaries while faults say so: the same drive as inner, made with
  // named temporaries.
  FaultInjectingVolume(std::unique_ptr<platform::HostVolume> inner,
                       std::unique_ptr<platform::HostVolume> named,
                       std::shared_ptr<VolumeFaults> faults)
      : inner_(std::move(inner)), named_(std::move(named)), faults_(std::move(faults)) {
    for (auto* volume : {inner_.get(), named_.get()}) {
      volume->SetNoticeSink([this](platform::NoticeKind kind, const platform::NoticeText& text) {
        Notice(kind, text);
      });
    }
  }

  using Error = platform::VolumeError;
  using FolderRef = platform::FolderRef;
  using VolumeFile = platform::VolumeFile;
  using EntryStatus = platform::EntryStatus;

  Error Root(FolderRef& out) override { return Step("root"), inner_->Root(out); }
  Error OpenFolder(const std::vector<std::string>& names, FolderRef& out) override {
    return Step("open folder"), inner_->OpenFolder(names, out);
  }
  Error OpenChild(const FolderRef& folder, const std::string& name, FolderRef& out) override {
    return Step("open child"), inner_->OpenChild(folder, name, out);
  }
  Error List(const FolderRef& folder, std::vector<platform::RawEntry>& out) override {
    return Step("list"), inner_->List(folder, out);
  }
  Error Spellings(const FolderRef& folder, const std::string& name,
                  std::vector<std::string>& out) override {
    return Step("spellings"), inner_->Spellings(folder, name, out);
  }
  Error Look(const FolderRef& folder, const std::string& name, EntryStatus& out,
             bool with_attributes) override {
    return Step("look"), inner_->Look(folder, name, out, with_attributes);
  }
  Error LookThrough(const FolderRef& folder, const std::string& name, EntryStatus& out) override {
    return Step("look through"), inner_->LookThrough(folder, name, out);
  }
  Error Identity(const FolderRef& folder, bool parent, EntryStatus& out) override {
    return Step("identity"), inner_->Identity(folder, parent, out);
  }
  Error Follow(const FolderRef& folder, const std::string& name, platform::VolumeTarget& out,
               EntryStatus& status) override {
    return Step("follow"), inner_->Follow(folder, name, out, status);
  }
  Error OpenRead(const platform::VolumeTarget& at, std::unique_ptr<VolumeFile>& out,
                 EntryStatus& status) override {
    Step("open");
    Error error = inner_->OpenRead(at, out, status);
    if (!error) Track(*out, status.size);
    return error;
  }
  Error OpenWrite(const platform::VolumeTarget& at, bool create, bool truncate,
                  std::unique_ptr<VolumeFile>& out, EntryStatus& status) override {
    return Step("open for writing"), inner_->OpenWrite(at, create, truncate, out, status);
  }
  Error CreateTemporary(const FolderRef& folder,
                        std::unique_ptr<platform::VolumeTemporary>& out) override {
    Step("create");
    auto& maker = faults_->named_temporary_files ? *named_ : *inner_;
    Error error = maker.CreateTemporary(folder, out);
    if (!error) Forget(*out);
    return error;
  }
  Error Read(VolumeFile& from, char* buffer, std::size_t max, std::size_t& moved) override {
    Step("read");
    Error error = inner_->Read(from, buffer, max, moved);
    if (!error) Moved(from, moved);
    return error;
  }
  // A full disk takes what room is left and no more: the write fails with ENOSPC.
  Error Write(VolumeFile& to, const char* data, std::size_t size) override {
    Step("write");
    std::size_t room = Room(to, size);
    if (room > 0) {
      if (Error error = inner_->Write(to, data, room)) return error;
      Written(to, room);
    }
    if (room < size) return Error::Of(ENOSPC, platform::VolumeStep::kWrite, Destination());
    return {};
  }
  Error CopyRange(VolumeFile& from, VolumeFile& to, std::size_t max, std::size_t& moved) override {
    Step("copy");
    if (faults_->no_kernel_copy) return Error::Of(ENOTSUP, platform::VolumeStep::kWrite);
    std::size_t room = Room(to, max);
    if (room == 0) {
      // A disk full exactly at the end of the file still takes the file: only a byte more
      // does not fit.
      moved = 0;
      if (AtEnd(from)) return {};
      return Error::Of(ENOSPC, platform::VolumeStep::kWrite, Destination());
    }
    Error error = inner_->CopyRange(from, to, room, moved);
    if (!error) {
      Moved(from, moved);
      Written(to, moved);
    }
    return error;
  }
  Error Status(VolumeFile& file, EntryStatus& out) override {
    return Step("status"), inner_->Status(file, out);
  }
  Error SetAttributes(VolumeFile& file, int attr, const std::string& record, std::uint32_t mode,
                      bool& lost) override {
    return Step("set attributes"), inner_->SetAttributes(file, attr, record, mode, lost);
  }
  Error SetAttributesAt(const platform::VolumeTarget& at, int attr, const std::string& record,
                        bool& lost) override {
    return Step("set attributes"), inner_->SetAttributesAt(at, attr, record, lost);
  }
  Error SetTime(VolumeFile& file, std::int64_t mtime_ns) override {
    return Step("set time"), inner_->SetTime(file, mtime_ns);
  }
  void KeepOwner(VolumeFile& file, std::uint32_t owner, std::uint32_t group) override {
    Step("keep owner");
    inner_->KeepOwner(file, owner, group);
  }
  Error Flush(VolumeFile& file) override {
    Step("flush");
    return faults_->fail_flushes ? Flushless() : inner_->Flush(file);
  }
  Error FlushFolder(const FolderRef& folder) override {
    Step("flush");
    return faults_->fail_flushes ? Flushless() : inner_->FlushFolder(folder);
  }
  Error FlushAll(const FolderRef& folder) override {
    Step("flush");
    return faults_->fail_flushes ? Flushless() : inner_->FlushAll(folder);
  }
  bool FlushesAll() const override { return inner_->FlushesAll(); }
  Error Publish(std::unique_ptr<platform::VolumeTemporary> temporary, const std::string& name,
                bool replacing) override {
    Step("publish");
    Forget(*temporary);
    return inner_->Publish(std::move(temporary), name, replacing);
  }
  Error Rename(const FolderRef& from, const std::string& name, const FolderRef& to,
               const std::string& new_name) override {
    return Step("rename"), inner_->Rename(from, name, to, new_name);
  }
  Error Delete(const FolderRef& folder, const std::string& name,
               const EntryStatus* expected) override {
    return Step("delete"), inner_->Delete(folder, name, expected);
  }
  Error MakeFolder(const FolderRef& folder, const std::string& name) override {
    return Step("make folder"), inner_->MakeFolder(folder, name);
  }
  Error RemoveFolder(const FolderRef& folder, const std::string& name) override {
    return Step("remove folder"), inner_->RemoveFolder(folder, name);
  }
  Error Keep(const FolderRef& folder, const std::string& name, platform::KeepHow how,
             platform::KeptFile& out, std::string& why,
             const std::function<void(const platform::KeptFile&)>& before = {}) override {
    return Step("keep"), inner_->Keep(folder, name, how, out, why, before);
  }
  bool TakeBack(const platform::KeptFile& kept, platform::KeepHow how, const FolderRef& folder,
                const std::string& name) override {
    return inner_->TakeBack(kept, how, folder, name);
  }
  std::string Shown(const FolderRef& folder, const std::string& name) const override {
    return inner_->Shown(folder, name);
  }
  const std::string& HostRoot() const override { return inner_->HostRoot(); }
  std::string RealRoot() const override { return inner_->RealRoot(); }

  // The DOS layer over fault-injecting POSIX volumes for drives (as a DosLayer maps them),
  // those of links_out following links out of them.
  static std::unique_ptr<platform::DosLayer> Drives(const platform::DriveMap& drives,
                                                    std::shared_ptr<VolumeFaults> faults,
                                                    const std::set<char>& links_out = {}) {
    platform::DriveVolumes volumes;
    for (const auto& [letter, root] : drives) {
      platform::DriveEntry entry{letter, platform::JoinHost(platform::SplitHost(root)),
                                 links_out.count(letter) != 0};
      volumes[letter] = std::make_unique<FaultInjectingVolume>(
          std::make_unique<platform::PosixVolume>(entry),
          std::make_unique<platform::PosixVolume>(entry, platform::PosixVolumeOptions{false}),
          faults);
    }
    return std::make_unique<platform::DosLayer>(std::move(volumes));
  }

 private:
  struct Progress {
    std::uint64_t moved = 0;
    std::int64_t size = 0;
  };

  void Step(std::string_view name) const {
    if (faults_->between_steps) faults_->between_steps(name);
  }
  static Error Flushless() { return Error::Of(EIO, platform::VolumeStep::kFlush); }
  static platform::ErrorSide Destination() { return platform::ErrorSide::kDestination; }

  void Track(VolumeFile& file, std::int64_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_[&file] = {0, size};
  }
  void Moved(VolumeFile& file, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_[&file].moved += bytes;
  }
  bool AtEnd(VolumeFile& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Progress& at = progress_[&file];
    return at.moved >= static_cast<std::uint64_t>(at.size);
  }
  void Written(VolumeFile& file, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    written_[&file] += bytes;
  }
  void Forget(VolumeFile& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    written_.erase(&file);
  }
  // How much of size bytes the disk still takes for the file.
  std::size_t Room(VolumeFile& file, std::size_t size) {
    if (faults_->fail_writes_after < 0) return size;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto limit = static_cast<std::uint64_t>(faults_->fail_writes_after);
    const std::uint64_t done = written_[&file];
    return done >= limit ? 0
                         : static_cast<std::size_t>(std::min<std::uint64_t>(size, limit - done));
  }

  std::unique_ptr<platform::HostVolume> inner_;
  std::unique_ptr<platform::HostVolume> named_;
  std::shared_ptr<VolumeFaults> faults_;
  std::mutex mutex_;
  // By the address of the open file: a file is tracked from its opening, and a temporary
  // forgotten once it is published (a new one may take the same address later).
  std::map<const VolumeFile*, Progress> progress_;
  std::map<const VolumeFile*, std::uint64_t> written_;
};

}  // namespace sumbra::testing
