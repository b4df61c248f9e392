// A DosFs that hands every call on to another and keeps the error the last call returned, so
// a test can make a call as the engine does and then look at what it gave back. One test,
// one thread: the kept error is the test's, never the backend's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dos_fs.h"

namespace sumbra::testing {

class ErrorKeepingFs : public platform::DosFs {
 public:
  explicit ErrorKeepingFs(platform::DosFs& inner) : inner_(inner) {
    // The notices are the inner backend's; a sink set here hears them.
    inner_.SetNoticeSink([this](platform::NoticeKind kind, const platform::NoticeText& notice) {
      Notice(kind, notice);
    });
  }

  // The error the last call that can fail returned (empty after a success).
  const platform::DosError& Last() const { return last_; }

  int FindFirst(std::string_view pattern, int attr_mask, platform::SearchRec& rec,
                platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FindFirst(pattern, attr_mask, rec, &last_));
  }
  int FindNext(platform::SearchRec& rec, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FindNext(rec, &last_));
  }
  int FindFolders(std::string_view folder, std::vector<platform::FolderEntry>& out,
                  platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FindFolders(folder, out, &last_));
  }
  void FindClose(platform::SearchRec& rec) override { inner_.FindClose(rec); }
  void SetSearchThreads(int threads) override { inner_.SetSearchThreads(threads); }
  void SearchAhead(const std::vector<std::string>& patterns, int attr_mask) override {
    inner_.SearchAhead(patterns, attr_mask);
  }
  std::optional<platform::FolderIdentity> FolderIdentityOf(std::string_view path) const override {
    return inner_.FolderIdentityOf(path);
  }
  int FileGetAttr(std::string_view path, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FileGetAttr(path, &last_));
  }
  bool FileSetAttr(std::string_view path, int attr, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FileSetAttr(path, attr, &last_));
  }
  bool CopyFile(std::string_view source, std::string_view destination,
                const platform::CopyProgress& progress = {},
                platform::CopyDurability durability = platform::CopyDurability::kCached,
                platform::FileStamp* copied_source = nullptr, platform::FileStamp* copy = nullptr,
                platform::DosError* error = nullptr) override {
    return Kept(error, inner_.CopyFile(source, destination, progress, durability, copied_source,
                                       copy, &last_));
  }
  std::unique_ptr<platform::StagedCopy> StageCopy(
      std::string_view source, std::string_view destination,
      const platform::CopyProgress& progress = {},
      platform::CopyDurability durability = platform::CopyDurability::kCached,
      platform::DosError* error = nullptr) override {
    // A pass stages copies on its workers while its own thread makes other calls: a copy
    // staged on another thread hands its error to its caller only, and the kept error stays
    // the test thread's.
    if (std::this_thread::get_id() != owner_) {
      return inner_.StageCopy(source, destination, progress, durability, error);
    }
    auto staged = inner_.StageCopy(source, destination, progress, durability, &last_);
    if (error) *error = last_;
    return staged;
  }
  bool PublishCopy(std::unique_ptr<platform::StagedCopy> staged,
                   platform::FileStamp* copied_source = nullptr,
                   platform::FileStamp* copy = nullptr,
                   platform::DosError* error = nullptr) override {
    return Kept(error, inner_.PublishCopy(std::move(staged), copied_source, copy, &last_));
  }
  bool StagesCopies() const override { return inner_.StagesCopies(); }
  bool CanFlushCopies() const override { return inner_.CanFlushCopies(); }
  bool FlushCopies(std::string_view folder, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FlushCopies(folder, &last_));
  }
  bool DeleteFile(std::string_view path, const platform::FileStamp* expected = nullptr,
                  platform::DosError* error = nullptr) override {
    return Kept(error, inner_.DeleteFile(path, expected, &last_));
  }
  bool CopyStillStands(std::string_view path, const platform::FileStamp& copy,
                       platform::DosError* error = nullptr) override {
    return Kept(error, inner_.CopyStillStands(path, copy, &last_));
  }
  void KeepOldFiles(bool keep) override { inner_.KeepOldFiles(keep); }
  void BeginJournal(const std::string& title) override { inner_.BeginJournal(title); }
  void EndJournal() override { inner_.EndJournal(); }
  bool CreateDir(std::string_view path, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.CreateDir(path, &last_));
  }
  bool RemoveDir(std::string_view path, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.RemoveDir(path, &last_));
  }
  bool SetCurrentDir(std::string_view path, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.SetCurrentDir(path, &last_));
  }
  std::string GetCurrentDir() const override { return inner_.GetCurrentDir(); }
  int FileOpenWrite(std::string_view path, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FileOpenWrite(path, &last_));
  }
  int FileCreate(std::string_view path, platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FileCreate(path, &last_));
  }
  bool FileSetDate(int handle, std::int32_t packed_time,
                   platform::DosError* error = nullptr) override {
    return Kept(error, inner_.FileSetDate(handle, packed_time, &last_));
  }
  void FileClose(int handle) override { inner_.FileClose(handle); }
  std::optional<std::string> HostPath(std::string_view dos_path) const override {
    return inner_.HostPath(dos_path);
  }
  std::optional<std::string> DosPathOf(std::string_view host_path) const override {
    return inner_.DosPathOf(host_path);
  }
  std::vector<char> Drives() const override { return inner_.Drives(); }

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
  // Hands the kept error on to a caller that asked for it too.
  template <typename Result>
  Result Kept(platform::DosError* error, Result result) const {
    if (error) *error = last_;
    return result;
  }

  platform::DosFs& inner_;
  platform::DosError last_;
};

}  // namespace sumbra::testing
