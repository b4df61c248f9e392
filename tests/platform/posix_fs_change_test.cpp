// Delete, create and remove folders, and setting a file's date, on real files as root: every
// Windows refusal must come from the backend, since root passes the kernel's checks.
#include <sys/stat.h>

#include <filesystem>

#include "platform/packed_time.h"
#include "posix_fs_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrArchive;

using PosixFsChange = PosixFsTest;

// Each refusal is paired with a file that differs from a deletable one in one respect, and the
// closing listing shows that refused entries really stayed and deleted ones really went.
TEST_F(PosixFsChange, DeletesAnyFileButAReadOnlyOne) {
  TempDrives::Write(drives_.Src() / "plain.txt", "x");
  TempDrives::Write(drives_.Src() / "HID.TXT", "x");
  // 0x26 lacks the bit 0x01 that RS.TXT carries in 0x21, so this file must go while RS.TXT must
  // stay.
  SetXattr(drives_.Src() / "HID.TXT", "0x26");
  TempDrives::Write(drives_.Src() / "RO.TXT", "x");
  ::chmod((drives_.Src() / "RO.TXT").c_str(), 0444);
  TempDrives::Write(drives_.Src() / "RS.TXT", "x");
  SetXattr(drives_.Src() / "RS.TXT", "0x21");
  fs::create_directory(drives_.Src() / "DIR");
  // The target does not exist, so a delete that followed the link would report a missing file
  // instead of removing the link itself.
  fs::create_symlink("nowhere", drives_.Src() / "DANGLING");

  // The host file is plain.txt in lower case, so the delete has to find it without regard to case.
  EXPECT_TRUE(fs_.DeleteFile("S:\\PLAIN.TXT")) << fs_.Last().text;
  EXPECT_TRUE(fs_.DeleteFile("S:\\HID.TXT")) << fs_.Last().text;
  EXPECT_TRUE(fs_.DeleteFile("S:\\DANGLING")) << fs_.Last().text;
  // The kernel would let this unlink through, as it asks about the folder and not the file's mode;
  // the refusal has to be made from mode 0444 beforehand.
  EXPECT_FALSE(fs_.DeleteFile("S:\\RO.TXT"));
  EXPECT_EQ(fs_.Last().code, EACCES);
  EXPECT_EQ(fs_.Last().text, "cannot delete S:\\RO.TXT: read-only file");
  EXPECT_FALSE(fs_.DeleteFile("S:\\RS.TXT"));
  EXPECT_FALSE(fs_.DeleteFile("S:\\DIR"));
  EXPECT_FALSE(fs_.DeleteFile("S:\\NONE.TXT"));
  EXPECT_EQ(fs_.Last().code, ENOENT);
  EXPECT_EQ(HostNames(drives_.Src()), (std::vector<std::string>{"DIR", "RO.TXT", "RS.TXT"}));
}

TEST_F(PosixFsChange, RemovesOnlyAnEmptyFolderThatIsNotInUse) {
  TempDrives::Write(drives_.Src() / "FULL" / "A.TXT", "x");
  fs::create_directories(drives_.Src() / "Empty");
  fs::create_directories(drives_.Src() / "RO");
  SetXattr(drives_.Src() / "RO", "0x1");
  // HERE is empty and writable, so being the current folder is the one thing that can explain its
  // refusal below.
  fs::create_directories(drives_.Src() / "HERE");
  fs::create_directories(drives_.Root() / "target");
  TempDrives::Write(drives_.Root() / "target" / "KEEP.TXT", "x");
  fs::create_directory_symlink(drives_.Root() / "target", drives_.Src() / "LINK");

  EXPECT_FALSE(fs_.RemoveDir("S:\\FULL"));
  EXPECT_EQ(fs_.Last().code, ENOTEMPTY);
  EXPECT_EQ(fs_.Last().text, "cannot remove the folder S:\\FULL: the folder is not empty");
  EXPECT_FALSE(fs_.RemoveDir("S:\\FULL\\A.TXT"));
  EXPECT_FALSE(fs_.RemoveDir("S:\\RO"));
  EXPECT_FALSE(fs_.RemoveDir("S:\\NONE"));
  EXPECT_FALSE(fs_.RemoveDir("S:\\"));
  // An ASSERT, because the refusal on the next line means nothing unless HERE has really become
  // the current folder.
  ASSERT_TRUE(fs_.SetCurrentDir("S:\\HERE"));
  EXPECT_FALSE(fs_.RemoveDir("S:\\HERE"));
  EXPECT_TRUE(fs_.RemoveDir("S:\\EMPTY")) << fs_.Last().text;
  // A link to a folder goes as a link, and what it points to stays whole.
  EXPECT_TRUE(fs_.RemoveDir("S:\\LINK")) << fs_.Last().text;
  EXPECT_TRUE(fs::exists(drives_.Root() / "target" / "KEEP.TXT"));
  EXPECT_EQ(HostNames(drives_.Src()), (std::vector<std::string>{"FULL", "HERE", "RO"}));
}

TEST_F(PosixFsChange, SetsTheLastWriteTimeOfAnOpenFileAndLeavesItsContent) {
  TempDrives::Write(drives_.Src() / "a.txt", "content", 1000000000);
  struct stat before {};
  ::stat((drives_.Src() / "a.txt").c_str(), &before);

  int handle = fs_.FileOpenWrite("S:\\A.TXT");
  ASSERT_GE(handle, 0) << fs_.Last().text;
  // A second exclusive open of the same file is refused while the first is held.
  EXPECT_EQ(fs_.FileOpenWrite("S:\\A.TXT"), -1);
  const std::int32_t packed = *packed_time::Pack({1998, 5, 20, 10, 30, 0});
  EXPECT_TRUE(fs_.FileSetDate(handle, packed)) << fs_.Last().text;
  // The handle is closed before the file is examined, so a close that stamped a new time would
  // show up in the checks below.
  fs_.FileClose(handle);

  struct stat after {};
  ::stat((drives_.Src() / "a.txt").c_str(), &after);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);  // before reading it below
  EXPECT_EQ(TempDrives::MTime(drives_.Src() / "a.txt"), packed_time::ToHostTime(packed));
  EXPECT_EQ(Entry("S:\\A.TXT").Time, packed);
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "a.txt"), "content");
}

}  // namespace
}  // namespace sumbra::testing
