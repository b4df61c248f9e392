// A drive on Windows: host names through the wide-character calls, the attributes the file
// system keeps itself, a copy's new content in a hidden file that Windows removes unless it is
// published, and the old files kept in the Recycle Bin. Windows resolves each path again on
// every call (it has no call relative to an open folder a program can rely on), so a folder is
// held as its final path, links resolved: one whose links lead out of the drive is refused
// when it is opened, unless the drive allows links out.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/host_volume.h"
#include "platform/win32/windows_api.h"

namespace sumbra::platform {

class Win32Volume : public HostVolume {
 public:
  explicit Win32Volume(const DriveEntry& drive);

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
  bool FlushesAll() const override { return false; }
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
  const std::string& HostRoot() const override { return host_root_; }
  std::string RealRoot() const override { return real_root_; }

 private:
  // The folder at host (a full path), refused with EXDEV when its links lead out of the drive.
  VolumeError OpenAt(const std::wstring& host, std::string shown, VolumeStep step,
                     FolderRef& out) const;
  // Whether a final path lies in the drive.
  bool Beneath(const std::wstring& final_path) const;
  // The volume serial number of the folder at a final path, once a folder there was opened.
  std::optional<DWORD> KnownSerial(const std::wstring& final_path) const;
  void RememberSerial(const std::wstring& final_path, DWORD serial) const;

  std::wstring root_;            // the drive's folder as mapped, full
  std::wstring real_root_wide_;  // the same with its links resolved
  std::string host_root_;
  std::string real_root_;
  bool links_out_;
  std::mutex root_mutex_;
  FolderRef opened_root_;  // once Root succeeded
  mutable std::mutex serials_mutex_;
  mutable std::unordered_map<std::wstring, DWORD> serials_;
};

}  // namespace sumbra::platform
