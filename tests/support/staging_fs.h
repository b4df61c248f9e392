// A DosFs over another that stages copies for real, so a pass with several workers can be
// watched doing so on real files: StageCopy copies the source into a folder of its own on the
// same disk (on the worker's thread), PublishCopy copies that copy onto the destination. A
// test can hold a file's staging back, for a while or until something else has happened, so
// that later files are done first, make a staging fail, and read the order in which copies
// were staged, published and dropped. Every call into the backend below is made under one
// lock, as that backend is made for one thread.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/sjis.h"

namespace sumbra::testing {

class StagingFs : public platform::DosFs {
 public:
  // stage_dos and stage_host: one folder, empty, as a DOS path (ending with '\') and as the
  // host has it. stages: false stages nothing and copies at publish (the two-step copy of a
  // backend without staging of its own), still on workers.
  StagingFs(platform::DosFs& inner, std::string stage_dos, std::filesystem::path stage_host,
            bool stages = true)
      : inner_(inner),
        stage_dos_(std::move(stage_dos)),
        stage_host_(std::move(stage_host)),
        stages_(stages) {
    inner_.SetNoticeSink([this](platform::NoticeKind kind, const platform::NoticeText& notice) {
      Notice(kind, notice);
    });
  }
  ~StagingFs() override { inner_.SetNoticeSink({}); }

  // How long the staging of a file waits before it begins, by its destination (DOS path).
  void HoldStaging(std::function<std::chrono::milliseconds(const std::string&)> hold) {
    hold_ = std::move(hold);
  }
  // The staging of destination waits until event has happened (see Events). Where a test needs
  // a later file done first, only this says it is, however busy the machine: a wait for a
  // while says nothing once the other workers are not run within it. A pass that never lets
  // the event happen is waited for 10 seconds, and the test's checks then fail.
  void HoldStagingUntil(std::string destination, std::string event) {
    gates_.push_back({std::move(destination), std::move(event)});
  }
  // The staging of these destinations fails as a source that cannot be read would.
  void FailStaging(std::vector<std::string> destinations) { fail_ = std::move(destinations); }
  // "stage D", "staged D", "publish D", "drop D" (a staged copy given up) and the test's own
  // marks, in the order they happened.
  std::vector<std::string> Events() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return events_;
  }
  void Mark(const std::string& event) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    events_.push_back(event);
    marked_.notify_all();
  }

  bool StagesCopies() const override { return true; }

  std::unique_ptr<platform::StagedCopy> StageCopy(
      std::string_view source, std::string_view destination,
      const platform::CopyProgress& progress = {},
      platform::CopyDurability durability = platform::CopyDurability::kCached,
      platform::DosError* error = nullptr) override {
    const std::string to(destination);
    if (hold_) std::this_thread::sleep_for(hold_(to));
    WaitForGates(to);
    Mark("stage " + to);
    if (!stages_ || SameFile(source, destination)) {
      // Made whole at publish, where a copy onto itself is refused as it always is.
      auto deferred = std::make_unique<Deferred>(*this, to);
      deferred->inner = DosFs::StageCopy(source, destination, progress, durability, error);
      Mark("staged " + to);
      return deferred;
    }
    for (const std::string& failing : fail_) {
      if (failing == to) {
        if (error) {
          *error = {
              EIO, "copy " + std::string(source), "read failed", {}, platform::ErrorSide::kSource};
        }
        Mark("staged " + to);
        return nullptr;
      }
    }
    auto staged = std::make_unique<Staged>(*this, to, durability);
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      const std::string number = std::to_string(++staged_count_);
      staged->host_folder = stage_host_ / number;
      std::filesystem::create_directory(staged->host_folder);
      staged->copy = stage_dos_ + number + "\\" + sjis::NamePart(destination);
      if (!inner_.CopyFile(source, staged->copy, progress, platform::CopyDurability::kCached,
                           &staged->source_stamp, nullptr, error)) {
        staged->published = true;  // nothing to tell of
        return nullptr;
      }
    }
    Mark("staged " + to);
    return staged;
  }

  bool PublishCopy(std::unique_ptr<platform::StagedCopy> copy,
                   platform::FileStamp* copied_source = nullptr,
                   platform::FileStamp* copy_stamp = nullptr,
                   platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (auto* deferred = dynamic_cast<Deferred*>(copy.get())) {
      Mark("publish " + deferred->destination);
      deferred->published = true;
      return DosFs::PublishCopy(std::move(deferred->inner), copied_source, copy_stamp, error);
    }
    auto* staged = dynamic_cast<Staged*>(copy.get());
    if (!staged) return DosFs::PublishCopy(std::move(copy), copied_source, copy_stamp, error);
    Mark("publish " + staged->destination);
    staged->published = true;
    if (!inner_.CopyFile(staged->copy, staged->destination, {}, staged->durability, nullptr,
                         copy_stamp, error)) {
      return false;
    }
    if (copied_source) *copied_source = staged->source_stamp;
    return true;
  }

  // Everything else is handed on as it is.
  int FindFirst(std::string_view pattern, int attr_mask, platform::SearchRec& rec,
                platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FindFirst(pattern, attr_mask, rec, error);
  }
  int FindNext(platform::SearchRec& rec, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FindNext(rec, error);
  }
  int FindFolders(std::string_view folder, std::vector<platform::FolderEntry>& out,
                  platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FindFolders(folder, out, error);
  }
  void FindClose(platform::SearchRec& rec) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inner_.FindClose(rec);
  }
  void SetSearchThreads(int threads) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inner_.SetSearchThreads(threads);
  }
  void SearchAhead(const std::vector<std::string>& patterns, int attr_mask) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inner_.SearchAhead(patterns, attr_mask);
  }
  std::optional<platform::FolderIdentity> FolderIdentityOf(std::string_view path) const override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FolderIdentityOf(path);
  }
  int FileGetAttr(std::string_view path, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FileGetAttr(path, error);
  }
  bool FileSetAttr(std::string_view path, int attr, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FileSetAttr(path, attr, error);
  }
  bool CopyFile(std::string_view source, std::string_view destination,
                const platform::CopyProgress& progress = {},
                platform::CopyDurability durability = platform::CopyDurability::kCached,
                platform::FileStamp* copied_source = nullptr, platform::FileStamp* copy = nullptr,
                platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.CopyFile(source, destination, progress, durability, copied_source, copy, error);
  }
  bool CanFlushCopies() const override { return inner_.CanFlushCopies(); }
  bool FlushCopies(std::string_view folder, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FlushCopies(folder, error);
  }
  bool DeleteFile(std::string_view path, const platform::FileStamp* expected = nullptr,
                  platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Mark("delete " + std::string(path));
    return inner_.DeleteFile(path, expected, error);
  }
  bool CopyStillStands(std::string_view path, const platform::FileStamp& copy,
                       platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.CopyStillStands(path, copy, error);
  }
  void KeepOldFiles(bool keep) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inner_.KeepOldFiles(keep);
  }
  void BeginJournal(const std::string& title) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inner_.BeginJournal(title);
  }
  void EndJournal() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inner_.EndJournal();
  }
  bool CreateDir(std::string_view path, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.CreateDir(path, error);
  }
  bool RemoveDir(std::string_view path, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.RemoveDir(path, error);
  }
  bool SetCurrentDir(std::string_view path, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.SetCurrentDir(path, error);
  }
  std::string GetCurrentDir() const override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.GetCurrentDir();
  }
  int FileOpenWrite(std::string_view path, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FileOpenWrite(path, error);
  }
  int FileCreate(std::string_view path, platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FileCreate(path, error);
  }
  bool FileSetDate(int handle, std::int32_t packed_time,
                   platform::DosError* error = nullptr) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.FileSetDate(handle, packed_time, error);
  }
  void FileClose(int handle) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inner_.FileClose(handle);
  }
  std::optional<std::string> HostPath(std::string_view dos_path) const override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.HostPath(dos_path);
  }
  std::optional<std::string> DosPathOf(std::string_view host_path) const override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.DosPathOf(host_path);
  }
  std::vector<char> Drives() const override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inner_.Drives();
  }

 private:
  // A staged file: its copy in a folder of its own, which goes with it.
  struct Staged : platform::StagedCopy {
    Staged(StagingFs& fs, std::string destination, platform::CopyDurability durability)
        : fs(fs), destination(std::move(destination)), durability(durability) {}
    ~Staged() override {
      if (!published) fs.Mark("drop " + destination);
      std::error_code ec;
      if (!host_folder.empty()) std::filesystem::remove_all(host_folder, ec);
    }
    StagingFs& fs;
    std::string destination;
    platform::CopyDurability durability;
    std::string copy;  // DOS path
    std::filesystem::path host_folder;
    platform::FileStamp source_stamp;
    bool published = false;
  };

  // Whether two DOS paths reach one host file, which only the whole copy may refuse.
  bool SameFile(std::string_view source, std::string_view destination) const {
    auto from = HostPath(source);
    auto to = HostPath(destination);
    struct stat a {};
    struct stat b {};
    return from && to && ::stat(from->c_str(), &a) == 0 && ::stat(to->c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

  // A copy staged by the default, which makes it whole at publish.
  struct Deferred : platform::StagedCopy {
    Deferred(StagingFs& fs, std::string destination)
        : fs(fs), destination(std::move(destination)) {}
    ~Deferred() override {
      if (!published) fs.Mark("drop " + destination);
    }
    StagingFs& fs;
    std::string destination;
    std::unique_ptr<platform::StagedCopy> inner;
    bool published = false;
  };

  struct Gate {
    std::string destination;
    std::string event;
  };
  void WaitForGates(const std::string& to) const {
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    for (const Gate& gate : gates_) {
      if (gate.destination != to) continue;
      marked_.wait_for(lock, std::chrono::seconds(10), [&] {
        return std::find(events_.begin(), events_.end(), gate.event) != events_.end();
      });
    }
  }

  platform::DosFs& inner_;
  const std::string stage_dos_;
  const std::filesystem::path stage_host_;
  const bool stages_;
  std::function<std::chrono::milliseconds(const std::string&)> hold_;
  std::vector<Gate> gates_;
  std::vector<std::string> fail_;
  mutable std::recursive_mutex mutex_;
  mutable std::condition_variable_any marked_;
  mutable std::vector<std::string> events_;
  int staged_count_ = 0;
};

}  // namespace sumbra::testing
