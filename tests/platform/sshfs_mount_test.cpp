// The POSIX backend on a network mount: a folder of a real SSH server mounted over SFTP, which
// has no files without names and keeps no extended attributes, and whose connection may drop.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fs_probe.h"
#include "platform/dos/dos_layer.h"
#include "platform/posix/copy_temporaries.h"
#include "support/cp932_text.h"
#include "support/error_keeping_fs.h"
#include "support/sshfs_mount.h"
#include "support/temp_drives.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrArchive;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

const std::string kNoAttributesNotice =
    "このドライブには属性を保存できません: D:\\HID.TXT (読み取り専用はファイルのモードのとお"
    "り、隠し・システム・アーカイブはこのファイルシステムの示すとおりになります)";

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (platform::IsCopyTemporaryName(name)) found.push_back(name);
  }
  return found;
}

// The mount's own: a file removed just after its last close may still count as open to the
// mount's program, which then renames it to ".fuse_hidden..." to remove once the close reaches
// it, and now and then loses that race and keeps it.
bool IsMountsOwn(const std::string& name) { return name.rfind(".fuse_hidden", 0) == 0; }

// The names of a folder of the server, sorted, without the mount's own.
std::vector<std::string> ServerNames(const fs::path& folder) {
  std::vector<std::string> names = SortedHostNames(folder);
  std::erase_if(names, IsMountsOwn);
  return names;
}

// A source's worth of bytes that takes the copy several chunks, each told to its progress.
std::string LargeContent() {
  std::string content(24u << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4093);
  return content;
}

// Drive S: a local folder, drive D: the server's folder "share" as the mount shows it. What the
// server holds is read and written in share itself, where the server keeps it.
class SshfsMountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = SshServer::Missing(); !missing.empty()) {
      GTEST_SKIP() << missing;
    }
    fs::create_directories(Share());
    Mount();
  }

  fs::path Share() const { return drives_.Root() / "share"; }

  // Mounts the share afresh, with a new backend over it, as a new run of the program finds it.
  void Mount() {
    fs_.reset();
    backend_.reset();
    mount_.reset();
    server_ = std::make_unique<SshServer>();
    ASSERT_EQ(server_->Problem(), "");
    mount_ = std::make_unique<SshfsMount>(*server_, Share(), drives_.Dst());
    ASSERT_EQ(mount_->Problem(), "");
    backend_ = std::make_unique<platform::DosLayer>(drives_.Drives());
    fs_ = std::make_unique<ErrorKeepingFs>(*backend_);
    fs_->SetNoticeSink([this](platform::NoticeKind, const platform::NoticeText& notice) {
      notices_.push_back(notice.text);
    });
    notices_.clear();
  }

  TempDrives drives_;
  // Declared after the drives, so the mount goes before their folders do.
  std::unique_ptr<SshServer> server_;
  std::unique_ptr<SshfsMount> mount_;
  std::unique_ptr<platform::DosLayer> backend_;
  std::unique_ptr<ErrorKeepingFs> fs_;  // the backend, keeping each call's error
  std::vector<std::string> notices_;
};

TEST_F(SshfsMountTest, CopyMoveDeleteListAndFoldersWork) {
  TempDrives::Write(drives_.Src() / "NEW.TXT", "new file", 1000000000);
  TempDrives::Write(drives_.Src() / "OLD.TXT", "newer content", 1100000000);
  TempDrives::Write(drives_.Src() / "MOVE.TXT", "moved away", 1200000000);
  TempDrives::Write(Share() / "OLD.TXT", "old", 900000000);
  TempDrives::Write(Share() / "BACK.TXT", "moved back", 1300000000);
  TempDrives::Write(Share() / "GONE.TXT", "to delete");

  // A new file and a replaced one, each with the source's date and nothing left beside them.
  ASSERT_TRUE(fs_->CopyFile("S:\\NEW.TXT", "D:\\NEW.TXT")) << fs_->Last().text;
  ASSERT_TRUE(fs_->CopyFile("S:\\OLD.TXT", "D:\\OLD.TXT")) << fs_->Last().text;
  EXPECT_EQ(TempDrives::Read(Share() / "NEW.TXT"), "new file");
  EXPECT_EQ(TempDrives::MTime(Share() / "NEW.TXT"), 1000000000);
  EXPECT_EQ(TempDrives::Read(Share() / "OLD.TXT"), "newer content");
  EXPECT_EQ(TempDrives::MTime(Share() / "OLD.TXT"), 1100000000);

  // A move either way: the copy, then its source while it is still what was copied.
  platform::FileStamp copied;
  ASSERT_TRUE(fs_->CopyFile("S:\\MOVE.TXT", "D:\\MOVE.TXT", {}, platform::CopyDurability::kDurable,
                            &copied))
      << fs_->Last().text;
  ASSERT_TRUE(fs_->DeleteFile("S:\\MOVE.TXT", &copied)) << fs_->Last().text;
  ASSERT_TRUE(fs_->CopyFile("D:\\BACK.TXT", "S:\\BACK.TXT", {}, platform::CopyDurability::kDurable,
                            &copied))
      << fs_->Last().text;
  ASSERT_TRUE(fs_->DeleteFile("D:\\BACK.TXT", &copied)) << fs_->Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "BACK.TXT"), "moved back");
  EXPECT_EQ(TempDrives::MTime(drives_.Src() / "BACK.TXT"), 1300000000);

  ASSERT_TRUE(fs_->DeleteFile("D:\\GONE.TXT")) << fs_->Last().text;
  ASSERT_TRUE(fs_->CreateDir("D:\\SUB")) << fs_->Last().text;
  ASSERT_TRUE(fs_->CopyFile("S:\\NEW.TXT", "D:\\SUB\\IN.TXT")) << fs_->Last().text;
  ASSERT_TRUE(fs_->CreateDir("D:\\EMPTY")) << fs_->Last().text;
  ASSERT_TRUE(fs_->RemoveDir("D:\\EMPTY")) << fs_->Last().text;
  EXPECT_FALSE(fs_->RemoveDir("D:\\SUB"));
  EXPECT_EQ(fs_->Last().code, ENOTEMPTY);

  EXPECT_EQ(ServerNames(Share()),
            (std::vector<std::string>{"MOVE.TXT", "NEW.TXT", "OLD.TXT", "SUB"}));
  EXPECT_EQ(ServerNames(Share() / "SUB"), std::vector<std::string>{"IN.TXT"});
  EXPECT_EQ(TempDrives::Read(Share() / "MOVE.TXT"), "moved away");
  EXPECT_FALSE(fs::exists(drives_.Src() / "MOVE.TXT"));

  // The listing's rows, as on any drive.
  std::vector<std::string> rows = SearchNames(*fs_, "D:\\*.*", platform::kAttrAnyFile, true);
  std::erase_if(rows, [](const std::string& row) { return IsMountsOwn(row); });
  std::sort(rows.begin(), rows.end());
  const std::string file = ":" + std::to_string(kAttrArchive);
  EXPECT_EQ(rows, (std::vector<std::string>{"MOVE.TXT" + file, "NEW.TXT" + file, "OLD.TXT" + file,
                                            "SUB:16"}));
  const platform::SearchRec entry = OneEntry(*fs_, "D:\\OLD.TXT");
  EXPECT_EQ(entry.Size, 13);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(SshfsMountTest, AttributesAreWhatTheHostKeepsAndTheLossIsToldOnce) {
  TempDrives::Write(drives_.Src() / "HID.TXT", "hidden");
  TempDrives::Write(drives_.Src() / "SYS.TXT", "system");
  TempDrives::Write(drives_.Src() / "RO.TXT", "read-only");
  TempDrives::Write(drives_.Src() / "PLAIN.TXT", "plain");
  ASSERT_EQ(::setxattr((drives_.Src() / "HID.TXT").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
  ASSERT_EQ(::setxattr((drives_.Src() / "SYS.TXT").c_str(), "user.DOSATTRIB", "0x24", 4, 0), 0);
  ::chmod((drives_.Src() / "RO.TXT").c_str(), 0444);

  // A plain copy loses nothing, and says nothing.
  ASSERT_TRUE(fs_->CopyFile("S:\\PLAIN.TXT", "D:\\PLAIN.TXT")) << fs_->Last().text;
  EXPECT_TRUE(notices_.empty());
  ASSERT_TRUE(fs_->CopyFile("S:\\HID.TXT", "D:\\HID.TXT")) << fs_->Last().text;
  ASSERT_TRUE(fs_->CopyFile("S:\\SYS.TXT", "D:\\SYS.TXT")) << fs_->Last().text;
  ASSERT_TRUE(fs_->CopyFile("S:\\RO.TXT", "D:\\RO.TXT")) << fs_->Last().text;
  EXPECT_EQ(TempDrives::Read(Share() / "HID.TXT"), "hidden");
  EXPECT_EQ(fs_->FileGetAttr("D:\\HID.TXT"), kAttrArchive);
  EXPECT_EQ(fs_->FileGetAttr("D:\\SYS.TXT"), kAttrArchive);
  // Read-only lives in the mode, which the server keeps.
  EXPECT_EQ(fs_->FileGetAttr("D:\\RO.TXT"), kAttrReadOnly | kAttrArchive);
  struct stat st {};
  ASSERT_EQ(::stat((Share() / "RO.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);

  // Changing them: read-only comes and goes, the rest is what the host shows.
  EXPECT_TRUE(fs_->FileSetAttr("D:\\PLAIN.TXT", kAttrReadOnly | kAttrArchive));
  EXPECT_EQ(fs_->FileGetAttr("D:\\PLAIN.TXT"), kAttrReadOnly | kAttrArchive);
  EXPECT_TRUE(fs_->FileSetAttr("D:\\PLAIN.TXT", kAttrHidden | kAttrSystem));
  EXPECT_EQ(fs_->FileGetAttr("D:\\PLAIN.TXT"), kAttrArchive);
  EXPECT_EQ(notices_, std::vector<std::string>{ToCp932(kNoAttributesNotice)});

  // A new run says it again, once.
  Mount();
  ASSERT_TRUE(fs_->CopyFile("S:\\HID.TXT", "D:\\HID.TXT")) << fs_->Last().text;
  ASSERT_TRUE(fs_->CopyFile("S:\\SYS.TXT", "D:\\SYS.TXT")) << fs_->Last().text;
  EXPECT_EQ(notices_, std::vector<std::string>{ToCp932(kNoAttributesNotice)});
  EXPECT_TRUE(Temporaries(Share()).empty());
}

// The server goes while a large file is copied over an older one: the copy fails for what
// happened, the old file and the source stay as they were, and what the copy left on the
// server goes with the next copy there.
TEST_F(SshfsMountTest, ADroppedConnectionFailsTheCopyAndItsTemporaryGoesNextTime) {
  const std::string content = LargeContent();
  TempDrives::Write(drives_.Src() / "BIG.BIN", content, 1000000000);
  TempDrives::Write(drives_.Src() / "SMALL.TXT", "small");
  TempDrives::Write(Share() / "BIG.BIN", "old destination", 900000000);

  int calls = 0;
  const bool copied =
      fs_->CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN", [&](std::uint64_t, std::uint64_t) {
        if (++calls == 1) server_->Drop();
        return true;
      });
  EXPECT_FALSE(copied);
  EXPECT_GE(calls, 1);
  EXPECT_EQ(fs_->Last().side, platform::ErrorSide::kDestination);
  EXPECT_TRUE(fs_->Last().code == EIO || fs_->Last().code == ENOTCONN ||
              fs_->Last().code == ECONNABORTED)
      << fs_->Last().text;
  EXPECT_EQ(fs_->Last().Reason(), platform::ErrorReason(fs_->Last().code));
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "BIG.BIN"), content);
  EXPECT_EQ(TempDrives::MTime(drives_.Src() / "BIG.BIN"), 1000000000);
  EXPECT_EQ(TempDrives::Read(Share() / "BIG.BIN"), "old destination");
  EXPECT_EQ(TempDrives::MTime(Share() / "BIG.BIN"), 900000000);
  // The copy could not reach the server to remove its temporary.
  ASSERT_EQ(Temporaries(Share()).size(), 1u);

  Mount();
  ASSERT_TRUE(fs_->CopyFile("S:\\SMALL.TXT", "D:\\SMALL.TXT")) << fs_->Last().text;
  EXPECT_TRUE(Temporaries(Share()).empty());
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(ServerNames(Share()), (std::vector<std::string>{"BIG.BIN", "SMALL.TXT"}));
  EXPECT_EQ(TempDrives::Read(Share() / "BIG.BIN"), "old destination");

  // And the copy that failed goes through now.
  ASSERT_TRUE(fs_->CopyFile("S:\\BIG.BIN", "D:\\BIG.BIN")) << fs_->Last().text;
  EXPECT_EQ(TempDrives::Read(Share() / "BIG.BIN"), content);
}

}  // namespace
}  // namespace sumbra::testing
