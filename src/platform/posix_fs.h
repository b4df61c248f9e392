// The POSIX backend of the DOS file system: drive letters mapped to host folders, names
// resolved case-insensitively, DOS attributes kept in the user.DOSATTRIB extended attribute,
// and the Windows refusals enforced here, because root bypasses the kernel's permissions.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/dos_fs.h"
#include "platform/host_fs.h"

namespace sumbra::platform {

// Searches return 0 or the errno values DosFs names: ENOENT only when the folder was read and
// no (further) entry matches, ENOTDIR for a missing folder, else the reason the folder could
// not be read. Every failing call hands back its errno value and a text naming the step and
// the DOS path in the error it is given.
class PosixFs : public DosFs {
 public:
  // links_out holds the drives whose links may lead out of them; every other drive refuses
  // such a link (EXDEV) and keeps each step beneath its root.
  explicit PosixFs(DriveMap drives, const std::set<char>& links_out = {});
  ~PosixFs() override;

  int FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec,
                DosError* error = nullptr) override;
  int FindNext(SearchRec& rec, DosError* error = nullptr) override;
  int FindFolders(std::string_view folder, std::vector<FolderEntry>& out,
                  DosError* error = nullptr) override;
  void FindClose(SearchRec& rec) override;
  std::optional<FolderIdentity> FolderIdentityOf(std::string_view path) const override;
  int FileGetAttr(std::string_view path, DosError* error = nullptr) override;
  bool FileSetAttr(std::string_view path, int attr, DosError* error = nullptr) override;
  bool CopyFile(std::string_view source, std::string_view destination,
                const CopyProgress& progress = {},
                CopyDurability durability = CopyDurability::kCached,
                FileStamp* copied_source = nullptr, FileStamp* copy = nullptr,
                DosError* error = nullptr) override;
  bool CanFlushCopies() const override { return true; }
  bool FlushCopies(std::string_view folder, DosError* error = nullptr) override;
  bool DeleteFile(std::string_view path, const FileStamp* expected = nullptr,
                  DosError* error = nullptr) override;
  bool CopyStillStands(std::string_view path, const FileStamp& copy,
                       DosError* error = nullptr) override;
  void KeepOldFiles(bool keep) override;
  void BeginJournal(const std::string& title) override;
  void EndJournal() override;
  bool CreateDir(std::string_view path, DosError* error = nullptr) override;
  bool RemoveDir(std::string_view path, DosError* error = nullptr) override;
  bool SetCurrentDir(std::string_view path, DosError* error = nullptr) override;
  std::string GetCurrentDir() const override;
  int FileOpenWrite(std::string_view path, DosError* error = nullptr) override;
  int FileCreate(std::string_view path, DosError* error = nullptr) override;
  bool FileSetDate(int handle, std::int32_t packed_time, DosError* error = nullptr) override;
  void FileClose(int handle) override;
  std::optional<std::string> HostPath(std::string_view dos_path) const override;
  std::optional<std::string> DosPathOf(std::string_view host_path) const override;
  std::vector<char> Drives() const override;

  // Makes every copy fail with ENOSPC once it has written this many bytes of a file, as a
  // full disk would, so tests can show what a copy that breaks off halfway leaves behind.
  // A negative value turns the fault off.
  void FailWritesAfterForTesting(long long bytes);
  // Makes copies use a named temporary file, as they do on file systems that cannot create
  // a nameless one, so tests cover that way too.
  void UseNamedTemporaryFilesForTesting(bool named);
  // Makes the flush of a durable copy fail with EIO, as a disk that cannot write back would.
  void FailFlushesForTesting(bool fail);
  // Runs the hook at the points between the steps of an operation: "looked up" once a path is
  // resolved, "checked" once a delete has checked its file, so tests can swap a folder for a
  // link there as another user might.
  void BetweenStepsForTesting(std::function<void(std::string_view point)> hook);

  struct Impl;  // declared here so the backend's own helpers can name it

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sumbra::platform
