// What the Win32 volume tells of an entry without asking the host for all of it: a listing's
// status must be what a look at the entry finds, and a status taken without asking the volume
// for its serial number must name the file as the host's full answer does, so that two names
// of one file are one and two files are never taken for one.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_volume.h"
#include "support/temp_drives.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::EntryKind;
using platform::EntryStatus;
using platform::FolderRef;
using platform::HostVolume;
using platform::RawEntry;

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The host's full answer for a file: its volume's serial number and its index there.
BY_HANDLE_FILE_INFORMATION HostInformation(const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
  EXPECT_TRUE(::GetFileInformationByHandle(file, &info));
  ::CloseHandle(file);
  return info;
}

class Win32VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drives_.Src() / "SUB");
    WriteFile(drives_.Src() / "PLAIN.TXT", "plain content");
    WriteFile(drives_.Src() / "HIDDEN.DAT", "hidden and read-only");
    WriteFile(drives_.Src() / "SUB" / "INNER.TXT", "inner");
    ASSERT_TRUE(::SetFileAttributesW((drives_.Src() / "HIDDEN.DAT").c_str(),
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    volume_ = platform::MakeHostVolume({'S', TempDrives::HostText(drives_.Src()), false});
    ASSERT_FALSE(volume_->Root(root_));
  }
  void TearDown() override {
    ::SetFileAttributesW((drives_.Src() / "HIDDEN.DAT").c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  TempDrives drives_;
  std::unique_ptr<HostVolume> volume_;
  FolderRef root_;
};

TEST_F(Win32VolumeTest, ListingTellsWhatALookFinds) {
  std::vector<RawEntry> entries;
  ASSERT_FALSE(volume_->List(root_, entries));
  ASSERT_EQ(entries.size(), 3u);
  for (const RawEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    ASSERT_TRUE(entry.status.has_value());
    EntryStatus looked;
    ASSERT_FALSE(volume_->Look(root_, entry.name, looked, true));
    EXPECT_EQ(entry.status->kind, looked.kind);
    EXPECT_EQ(entry.status->size, looked.size);
    EXPECT_EQ(entry.status->mtime_ns, looked.mtime_ns);
    EXPECT_EQ(entry.status->attr, looked.attr);
    EXPECT_EQ(entry.status->mode, looked.mode);
  }
}

// Every way the volume reaches a file names it as the host does: a look from the root, a look
// from its folder opened by path and as a child, the file opened, and the open file's status.
TEST_F(Win32VolumeTest, EveryStatusNamesTheFileAsTheHostDoes) {
  FolderRef by_path;
  FolderRef as_child;
  ASSERT_FALSE(volume_->OpenFolder({"SUB"}, by_path));
  ASSERT_FALSE(volume_->OpenChild(root_, "SUB", as_child));
  struct Case {
    const char* what;
    FolderRef folder;
    const char* name;
    fs::path host;
  };
  const Case cases[] = {
      {"from the root", root_, "PLAIN.TXT", drives_.Src() / "PLAIN.TXT"},
      {"a read-only file", root_, "HIDDEN.DAT", drives_.Src() / "HIDDEN.DAT"},
      {"a folder", root_, "SUB", drives_.Src() / "SUB"},
      {"folder by path", by_path, "INNER.TXT", drives_.Src() / "SUB" / "INNER.TXT"},
      {"folder as child", as_child, "INNER.TXT", drives_.Src() / "SUB" / "INNER.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BY_HANDLE_FILE_INFORMATION host = HostInformation(c.host);
    const std::uint64_t index = (std::uint64_t{host.nFileIndexHigh} << 32) | host.nFileIndexLow;
    EntryStatus looked;
    ASSERT_FALSE(volume_->Look(c.folder, c.name, looked, true));
    EXPECT_EQ(looked.device, host.dwVolumeSerialNumber);
    EXPECT_EQ(looked.inode, index);
    if (looked.kind != EntryKind::kFile) continue;
    std::unique_ptr<platform::VolumeFile> file;
    EntryStatus opened;
    ASSERT_FALSE(volume_->OpenRead({c.folder, c.name}, file, opened));
    EntryStatus now;
    ASSERT_FALSE(volume_->Status(*file, now));
    for (const EntryStatus* status : {&opened, &now}) {
      EXPECT_EQ(status->device, looked.device);
      EXPECT_EQ(status->inode, looked.inode);
      EXPECT_EQ(status->size, looked.size);
      EXPECT_EQ(status->mtime_ns, looked.mtime_ns);
    }
  }
  EntryStatus plain;
  EntryStatus inner;
  ASSERT_FALSE(volume_->Look(root_, "PLAIN.TXT", plain, false));
  ASSERT_FALSE(volume_->Look(by_path, "INNER.TXT", inner, false));
  EXPECT_NE(plain.inode, inner.inode);
}

}  // namespace
}  // namespace sumbra::testing
#endif
