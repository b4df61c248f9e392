// The one DOS file system: every Windows rule written once (DOS paths and the 260-byte limit,
// each drive letter routed to its host volume, the search's masks, order, dot entries, twins
// and notices, the copy with its refusals, change check, kept old file and journal, the durable
// move, the causes in the user's words), over the host volumes of the drives. A copy from one
// drive to another reads from one volume and writes to the other.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/dos_fs.h"
#include "platform/host_fs.h"
#include "platform/host_volume.h"

namespace sumbra::platform {

// The volumes of a run, by drive letter (upper case).
using DriveVolumes = std::map<char, std::unique_ptr<HostVolume>>;

// Searches return 0 or the errno values DosFs names: ENOENT only when the folder was read and
// no (further) entry matches, ENOTDIR for a missing folder, else the reason the folder could
// not be read. Every failing call hands back its errno value and a text naming the step and
// the DOS path in the error it is given.
class DosLayer : public DosFs {
 public:
  // The host's volume for each mapped drive; links_out holds the drives whose links may lead
  // out of them: every other drive refuses such a link (EXDEV).
  explicit DosLayer(DriveMap drives, const std::set<char>& links_out = {});
  // Over volumes made elsewhere (one kind per letter, or one that wraps another).
  explicit DosLayer(DriveVolumes volumes);
  ~DosLayer() override;

  int FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec,
                DosError* error = nullptr) override;
  int FindNext(SearchRec& rec, DosError* error = nullptr) override;
  int FindFolders(std::string_view folder, std::vector<FolderEntry>& out,
                  DosError* error = nullptr) override;
  void FindClose(SearchRec& rec) override;
  void SetSearchThreads(int threads) override;
  void SearchAhead(const std::vector<std::string>& patterns, int attr_mask) override;
  std::optional<FolderIdentity> FolderIdentityOf(std::string_view path) const override;
  int FileGetAttr(std::string_view path, DosError* error = nullptr) override;
  bool FileSetAttr(std::string_view path, int attr, DosError* error = nullptr) override;
  bool CopyFile(std::string_view source, std::string_view destination,
                const CopyProgress& progress = {},
                CopyDurability durability = CopyDurability::kCached,
                FileStamp* copied_source = nullptr, FileStamp* copy = nullptr,
                DosError* error = nullptr) override;
  std::unique_ptr<StagedCopy> StageCopy(std::string_view source, std::string_view destination,
                                        const CopyProgress& progress = {},
                                        CopyDurability durability = CopyDurability::kCached,
                                        DosError* error = nullptr) override;
  bool PublishCopy(std::unique_ptr<StagedCopy> staged, FileStamp* copied_source = nullptr,
                   FileStamp* copy = nullptr, DosError* error = nullptr) override;
  // StageCopy does its work itself and may run on several threads at once.
  bool StagesCopies() const override { return true; }
  // Where every drive's volume can flush its whole file system at once.
  bool CanFlushCopies() const override;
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

  struct Impl;  // declared here so the layer's own files can name it

 private:
  void Start();
  // Gives a staged copy its name; looked_just_now when the copy was staged on this thread a
  // moment ago, so the destination need not be looked at again.
  bool Publish(std::unique_ptr<StagedCopy> staged, bool looked_just_now, FileStamp* copied_source,
               FileStamp* copy, DosError& error);

  std::unique_ptr<Impl> impl_;
};

}  // namespace sumbra::platform
