// The Windows backend of the DOS file system: drive letters mapped to host folders (by default
// each letter is itself), every call made through the wide-character Win32 API, names
// converted between CP932 and UTF-16 exactly, and the same refusals, search order and
// wildcard rules as on POSIX, kept by this code rather than left to the system, so that a
// script gives the same result on both.
#pragma once

#include <memory>

#include "platform/dos_fs.h"
#include "platform/host_fs.h"

namespace sumbra::platform {

// Searches return 0 or an errno value, as the POSIX backend's do; every failing call leaves
// its errno value and a text naming the step and the DOS path in the error it is given.
class Win32Fs : public DosFs {
 public:
  explicit Win32Fs(DriveMap drives);
  ~Win32Fs() override;

  int FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec,
                DosError* error = nullptr) override;
  int FindNext(SearchRec& rec, DosError* error = nullptr) override;
  // The full search's folders, each with its volume and file index as its identity, so the
  // subfolder scan can tell a link back into the tree from an ordinary folder.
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
  bool DeleteFile(std::string_view path, const FileStamp* expected = nullptr,
                  DosError* error = nullptr) override;
  bool CopyStillStands(std::string_view path, const FileStamp& copy,
                       DosError* error = nullptr) override;
  // While on, a replace or a delete (not a move's delete of its source) puts the old file in
  // the Recycle Bin, and fails, leaving it, when the bin cannot take it.
  void KeepOldFiles(bool keep) override;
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sumbra::platform
