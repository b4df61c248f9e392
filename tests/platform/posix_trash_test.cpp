// What a replace or a delete keeps: the old file in the trash of its file system, by a second
// name or a rename (the same inode, never a copy), with its note written as file managers read
// it; and a run that cannot keep an old file loses nothing.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/trash.h"
#include "posix_fs_fixture.h"
#include "support/scoped_env.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::TrashEntry;

std::string HostText(const fs::path& path) { return TempDrives::HostText(path); }

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class PosixTrashTest : public PosixFsTest {
 protected:
  PosixTrashTest() : data_home_("XDG_DATA_HOME", HostText(drives_.Root() / "share")) {
    fs_.KeepOldFiles(true);
  }
  fs::path HomeTrash() const { return drives_.Root() / "share" / "Trash"; }

  ScopedEnv data_home_;
};

TEST_F(PosixTrashTest, AReplaceLinksTheOldFileIntoTheHomeTrashWithItsNoteFirst) {
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  TempDrives::Write(drives_.Dst() / "A.TXT", "old");
  const ino_t old_inode = InodeOf(drives_.Dst() / "A.TXT");

  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT")) << fs_.Last().text;

  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "new");
  const fs::path kept = HomeTrash() / "files" / "A.TXT";
  EXPECT_EQ(TempDrives::Read(kept), "old");
  EXPECT_EQ(InodeOf(kept), old_inode);  // the old file itself, not a copy of it
  const std::string info = TempDrives::Read(HomeTrash() / "info" / "A.TXT.trashinfo");
  const std::string note_start =
      "[Trash Info]\nPath=" + platform::TrashPathEncode(HostText(drives_.Dst() / "A.TXT")) +
      "\nDeletionDate=";
  EXPECT_EQ(info.rfind(note_start, 0), 0u) << info;
  EXPECT_EQ(Mode(HomeTrash()), 0700u);
}

TEST_F(PosixTrashTest, ADeleteMovesTheFileIntoTheTrashAndAMovesSourceDeleteKeepsNothing) {
  TempDrives::Write(drives_.Dst() / "GONE.TXT", "deleted");
  const ino_t inode = InodeOf(drives_.Dst() / "GONE.TXT");
  ASSERT_TRUE(fs_.DeleteFile("D:\\GONE.TXT")) << fs_.Last().text;
  EXPECT_FALSE(fs::exists(drives_.Dst() / "GONE.TXT"));
  EXPECT_EQ(InodeOf(HomeTrash() / "files" / "GONE.TXT"), inode);
  EXPECT_TRUE(fs::exists(HomeTrash() / "info" / "GONE.TXT.trashinfo"));

  // A move copies first and deletes its source by the copy's stamp: the file lives on at the
  // destination, so its source is not kept a second time.
  TempDrives::Write(drives_.Src() / "MOVED.TXT", "moved");
  platform::FileStamp copied;
  ASSERT_TRUE(fs_.CopyFile("S:\\MOVED.TXT", "D:\\MOVED.TXT", {}, platform::CopyDurability::kCached,
                           &copied));
  ASSERT_TRUE(fs_.DeleteFile("S:\\MOVED.TXT", &copied)) << fs_.Last().text;
  EXPECT_FALSE(fs::exists(HomeTrash() / "files" / "MOVED.TXT"));
}

TEST_F(PosixTrashTest, EachKeptVersionGetsANameOfItsOwn) {
  TempDrives::Write(drives_.Dst() / "A.TXT", "first");
  for (const char* next : {"second", "third"}) {
    TempDrives::Write(drives_.Src() / "A.TXT", next);
    ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT")) << fs_.Last().text;
  }
  // A file in the trash without a note (another program's half-done work) is never taken.
  TempDrives::Write(HomeTrash() / "files" / "A.TXT.3", "stray");
  TempDrives::Write(drives_.Src() / "A.TXT", "fourth");
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT")) << fs_.Last().text;

  EXPECT_EQ(TempDrives::Read(HomeTrash() / "files" / "A.TXT"), "first");
  EXPECT_EQ(TempDrives::Read(HomeTrash() / "files" / "A.TXT.2"), "second");
  EXPECT_EQ(TempDrives::Read(HomeTrash() / "files" / "A.TXT.3"), "stray");
  EXPECT_EQ(TempDrives::Read(HomeTrash() / "files" / "A.TXT.4"), "third");
  EXPECT_FALSE(fs::exists(HomeTrash() / "info" / "A.TXT.3.trashinfo"));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "fourth");
}

// Many versions of one name already kept (a site's every index.html, or years of nightly
// runs) neither run out of names nor make each new keep try every one of them.
TEST_F(PosixTrashTest, ThousandsOfVersionsOfOneNameKeptBeforeLeaveRoomForMore) {
  fs::create_directories(HomeTrash() / "info");
  fs::create_directories(HomeTrash() / "files");
  TempDrives::Write(HomeTrash() / "info" / "A.TXT.trashinfo", "");
  for (int number = 2; number <= 10000; ++number) {
    TempDrives::Write(HomeTrash() / "info" / ("A.TXT." + std::to_string(number) + ".trashinfo"),
                      "");
  }
  TempDrives::Write(drives_.Dst() / "A.TXT", "old");
  for (const char* next : {"new", "newer"}) {
    TempDrives::Write(drives_.Src() / "A.TXT", next);
    ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT")) << fs_.Last().text;
  }
  EXPECT_EQ(TempDrives::Read(HomeTrash() / "files" / "A.TXT.10001"), "old");
  EXPECT_EQ(TempDrives::Read(HomeTrash() / "files" / "A.TXT.10002"), "new");
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "newer");
}

TEST_F(PosixTrashTest, KeepingOffLeavesTheTrashAlone) {
  fs_.KeepOldFiles(false);
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  TempDrives::Write(drives_.Dst() / "A.TXT", "old");
  TempDrives::Write(drives_.Dst() / "B.TXT", "b");
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT"));
  ASSERT_TRUE(fs_.DeleteFile("D:\\B.TXT"));
  EXPECT_FALSE(fs::exists(HomeTrash()));
}

TEST_F(PosixTrashTest, NoUsableTrashFailsTheReplaceAndTheDeleteAndLosesNothing) {
  // A file where the trash's folder would have to be made: no trash on this file system.
  TempDrives::Write(drives_.Root() / "blocked", "");
  ScopedEnv blocked("XDG_DATA_HOME", HostText(drives_.Root() / "blocked" / "share"));
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  TempDrives::Write(drives_.Dst() / "A.TXT", "old");
  TempDrives::Write(drives_.Dst() / "B.TXT", "b");

  EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", "D:\\A.TXT"));
  EXPECT_EQ(fs_.Last().Reason(), sjis::Cp932("古いファイルをごみ箱に移せません"));
  EXPECT_FALSE(fs_.DeleteFile("D:\\B.TXT"));
  EXPECT_EQ(fs_.Last().Reason(), sjis::Cp932("古いファイルをごみ箱に移せません"));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "old");
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "B.TXT"), "b");
  EXPECT_EQ(HostNames(drives_.Dst()), (std::vector<std::string>{"A.TXT", "B.TXT"}));

  // A new file replaces nothing, so it needs no trash.
  TempDrives::Write(drives_.Src() / "C.TXT", "c");
  EXPECT_TRUE(fs_.CopyFile("S:\\C.TXT", "D:\\C.TXT")) << fs_.Last().text;
}

TEST(TrashNote, PathIsPercentEncodedBothWays) {
  const std::string path = "/data/売上 2024/a%b#.txt";
  const std::string encoded = platform::TrashPathEncode(path);
  EXPECT_EQ(encoded.substr(0, 6), "/data/");
  EXPECT_NE(encoded.find("%202024/a%25b%23.txt"), std::string::npos) << encoded;
  EXPECT_EQ(platform::TrashPathDecode(encoded), path);
  EXPECT_EQ(platform::TrashPathDecode("%4"), std::nullopt);
  EXPECT_EQ(platform::TrashPathDecode("%zz"), std::nullopt);
}

// A second file system, a tmpfs of its own mounted on drive V:, so its files go to the trash in
// its top folder. Mounting needs root; without it the cases are skipped and say why.
class TopFolderTrashTest : public PosixTrashTest {
 protected:
  void SetUp() override {
    volume_ = drives_.Root() / "vol";
    fs::create_directory(volume_);
    if (::mount("sumbra-test", volume_.c_str(), "tmpfs", 0, "size=4m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                   << "): the trash of a second file system is not tried";
    }
    mounted_ = true;
    platform::DriveMap drives = drives_.Drives();
    drives['V'] = HostText(volume_);
    volume_fs_ = std::make_unique<platform::DosLayer>(drives);
    volume_fs_->KeepOldFiles(true);
  }
  void TearDown() override {
    volume_fs_.reset();
    if (mounted_) ::umount2(volume_.c_str(), MNT_DETACH);
  }
  fs::path OwnTrash() const { return volume_ / (".Trash-" + std::to_string(::geteuid())); }

  fs::path volume_;
  bool mounted_ = false;
  std::unique_ptr<platform::DosLayer> volume_fs_;
};

TEST_F(TopFolderTrashTest, MakesTheUsersTrashInTheTopFolderWithAPathFromThere) {
  fs::create_directory(volume_ / "sub");
  TempDrives::Write(volume_ / "sub" / "A.TXT", "old");
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  const ino_t inode = InodeOf(volume_ / "sub" / "A.TXT");
  platform::DosError failure;
  ASSERT_TRUE(volume_fs_->CopyFile("S:\\A.TXT", "V:\\SUB\\A.TXT", {},
                                   platform::CopyDurability::kCached, nullptr, nullptr, &failure))
      << failure.text;

  EXPECT_EQ(InodeOf(OwnTrash() / "files" / "A.TXT"), inode);
  EXPECT_EQ(Mode(OwnTrash()), 0700u);
  const std::string info = TempDrives::Read(OwnTrash() / "info" / "A.TXT.trashinfo");
  EXPECT_NE(info.find("\nPath=sub/A.TXT\n"), std::string::npos) << info;
  EXPECT_EQ(platform::TrashEntryOrigin(TrashEntry{HostText(OwnTrash()), "A.TXT"}),
            HostText(volume_ / "sub" / "A.TXT"));
  EXPECT_FALSE(fs::exists(HomeTrash()));
}

TEST_F(TopFolderTrashTest, AnAdministratorsStickyTrashIsUsedAndOnlyThat) {
  struct Case {
    const char* what;
    bool sticky;
    bool link;
    bool shared_used;
  };
  const Case cases[] = {{"sticky .Trash", true, false, true},
                        {".Trash without the sticky bit", false, false, false},
                        {".Trash as a link to a sticky folder", true, true, false}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    fs::remove_all(volume_ / ".Trash");
    fs::remove_all(volume_ / ".elsewhere");
    fs::remove_all(OwnTrash());
    if (c.link) {
      fs::create_directory(volume_ / ".elsewhere");
      ::chmod((volume_ / ".elsewhere").c_str(), 01777);
      fs::create_directory_symlink(".elsewhere", volume_ / ".Trash");
    } else {
      fs::create_directory(volume_ / ".Trash");
      ::chmod((volume_ / ".Trash").c_str(), c.sticky ? 01777 : 0777);
    }
    // Each case its own backend: the trash of a file system is looked for once per backend.
    platform::DriveMap drives = drives_.Drives();
    drives['V'] = HostText(volume_);
    platform::DosLayer fs(drives);
    fs.KeepOldFiles(true);
    const std::string name = "F" + std::to_string(round) + ".TXT";
    TempDrives::Write(volume_ / name, "x");
    platform::DosError failure;
    ASSERT_TRUE(fs.DeleteFile("V:\\" + name, nullptr, &failure)) << failure.text;
    const fs::path shared = volume_ / ".Trash" / std::to_string(::geteuid());
    EXPECT_EQ(fs::exists(shared / "files" / name), c.shared_used);
    EXPECT_EQ(fs::exists(OwnTrash() / "files" / name), !c.shared_used);
    if (c.link) {
      EXPECT_FALSE(fs::exists(volume_ / ".elsewhere" / std::to_string(::geteuid())));
    }
  }
}

}  // namespace
}  // namespace sumbra::testing
