// DOS paths through the interface on real folders, the same on every backend: relative
// forms, the current folder, name normalisation and names no DOS path holds.
#include "dos_fs_fixture.h"

namespace sumbra::testing {
namespace {

using DosFsPaths = DosFsTest;

// Each lookup expects 32, the archive attribute of a plain new file; a path resolved to the wrong
// place would give -1 instead.
TEST_F(DosFsPaths, TakesRelativePathsAgainstTheCurrentFolder) {
  TempDrives::Write(drives_.Src() / "Base" / "Sub" / "A.TXT", "a");
  TempDrives::Write(drives_.Src() / "TOP.TXT", "t");
  TempDrives::Write(drives_.Dst() / "ROOT.TXT", "r");

  ASSERT_TRUE(fs_.SetCurrentDir("S:\\BASE")) << fs_.Last().text;
  // The current folder is reported in the spelling it was set with, although the host folder is
  // named "Base".
  EXPECT_EQ(fs_.GetCurrentDir(), "S:\\BASE");
  EXPECT_EQ(fs_.FileGetAttr("SUB\\A.TXT"), 32);
  EXPECT_EQ(fs_.FileGetAttr(".\\Sub\\..\\SUB\\A.TXT"), 32);
  EXPECT_EQ(fs_.FileGetAttr("..\\TOP.TXT"), 32);
  EXPECT_EQ(fs_.FileGetAttr("\\TOP.TXT"), 32);            // the root of the current drive
  EXPECT_EQ(fs_.FileGetAttr("S:SUB\\A.TXT"), 32);         // the current folder of this drive
  EXPECT_EQ(fs_.FileGetAttr("D:ROOT.TXT"), 32);           // another drive: from its root
  EXPECT_EQ(fs_.FileGetAttr("..\\..\\..\\TOP.TXT"), 32);  // ".." stops at the root
  ASSERT_TRUE(fs_.CopyFile("SUB\\A.TXT", "D:\\A.TXT")) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "A.TXT"), "a");

  // A relative folder is taken from the current one, so this goes from S:\BASE to S:\BASE\SUB.
  ASSERT_TRUE(fs_.SetCurrentDir("SUB"));
  EXPECT_EQ(fs_.GetCurrentDir(), "S:\\BASE\\SUB");
  // Changing the folder also changes the drive, and the drive letter comes back in upper case.
  ASSERT_TRUE(fs_.SetCurrentDir("d:\\"));
  EXPECT_EQ(fs_.GetCurrentDir(), "D:\\");
  // A pattern without drive or folder searches the new current folder. A.TXT is there because of
  // the copy made above.
  EXPECT_EQ(Search("*.TXT", platform::kAttrAnyFile),
            (std::vector<std::string>{"A.TXT", "ROOT.TXT"}));
}

// A failed change must leave the old folder in force, or later relative paths would resolve
// somewhere else.
TEST_F(DosFsPaths, RefusesAMissingOrNonFolderCurrentFolderAndKeepsTheOldOne) {
  TempDrives::Write(drives_.Src() / "FILE.TXT", "f");
  ASSERT_TRUE(fs_.SetCurrentDir("S:\\"));
  EXPECT_FALSE(fs_.SetCurrentDir("S:\\NONE"));
  EXPECT_FALSE(fs_.SetCurrentDir("S:\\FILE.TXT"));
  EXPECT_FALSE(fs_.SetCurrentDir("Q:\\"));
  EXPECT_EQ(fs_.GetCurrentDir(), "S:\\");
}

TEST_F(DosFsPaths, DropsTrailingDotsAndSpacesOfEachName) {
  TempDrives::Write(drives_.Src() / "SUB" / "A.TXT", "a");
  // Dots and spaces are dropped in any mixture, from folder names as well as the last one: "SUB .
  // " becomes "SUB" and "A.TXT. ." becomes "A.TXT". The last path shows that '/' and a doubled
  // separator are accepted too.
  for (const char* path : {"S:\\SUB\\A.TXT.", "S:\\SUB\\A.TXT  ", "S:\\SUB.\\A.TXT",
                           "S:\\SUB . \\A.TXT. .", "S:/sub//a.txt"}) {
    EXPECT_EQ(fs_.FileGetAttr(path), 32) << path;
  }
  // The cleaned name is also the one a new file gets on the host.
  ASSERT_TRUE(fs_.CopyFile("S:\\SUB\\A.TXT", "D:\\NEW.TXT..")) << fs_.Last().text;
  EXPECT_EQ(HostNames(drives_.Dst()), std::vector<std::string>{"NEW.TXT"});
}

// The source exists, so each copy can fail only because of its destination path. "S:\..." is among
// them because nothing is left of a name made of dots alone.
TEST_F(DosFsPaths, RefusesNamesNoDosPathHoldsAndNetworkPaths) {
  TempDrives::Write(drives_.Src() / "A.TXT", "a");
  for (const char* path : {"S:\\A*.TXT", "S:\\A?.TXT", "S:\\A|B", "S:\\A<B", "S:\\A\"B", "S:\\A:B",
                           "S:\\A\tB", "S:\\...", "\\\\server\\share\\A.TXT", ""}) {
    EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", path)) << path;
    EXPECT_EQ(fs_.FileGetAttr(path), -1) << path;
  }
  // Both folders are listed, since a path such as "S:\A:B" taken too literally could leave a stray
  // file beside the source.
  EXPECT_EQ(HostNames(drives_.Src()), std::vector<std::string>{"A.TXT"});
  EXPECT_TRUE(HostNames(drives_.Dst()).empty());
}

}  // namespace
}  // namespace sumbra::testing
