// Creating folders and opening files for writing through the interface, the same on every
// backend.
#include <filesystem>

#include "dos_fs_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrArchive;

using DosFsChange = DosFsTest;

// Only the last name of the path is created, in the spelling given; the folders before it must
// exist and are found in any case, as "OLD" finds the host's "Old".
TEST_F(DosFsChange, CreatesOneNewLevelWithExactlyTheNameAsked) {
  TempDrives::Write(drives_.Src() / "file", "x");
  fs::create_directory(drives_.Src() / "Old");

  EXPECT_TRUE(fs_.CreateDir("S:\\New.Dir")) << fs_.Last().text;
  EXPECT_TRUE(fs_.CreateDir("S:\\OLD\\INNER")) << fs_.Last().text;
  EXPECT_TRUE(fs::is_directory(drives_.Src() / "Old" / "INNER"));
  // A name is taken whether a folder or a file holds it, in whatever case, and the root counts as
  // existing as well.
  for (const char* exists : {"S:\\OLD", "S:\\old", "S:\\FILE", "S:\\"}) {
    EXPECT_FALSE(fs_.CreateDir(exists)) << exists;
    EXPECT_EQ(fs_.Last().code, EEXIST) << exists;
  }
  EXPECT_FALSE(fs_.CreateDir("S:\\NONE\\CHILD"));
  EXPECT_EQ(fs_.Last().code, ENOENT);
  EXPECT_EQ(fs_.Last().text, "cannot create the folder S:\\NONE\\CHILD: parent folder missing");
  // The refused calls left nothing behind, not even the missing parent NONE.
  EXPECT_EQ(HostNames(drives_.Src()), (std::vector<std::string>{"New.Dir", "Old", "file"}));
}

// A refused open returns -1 instead of a handle, so there is nothing to close afterwards.
TEST_F(DosFsChange, RefusesToOpenAReadOnlyFileAFolderOrNothingForWriting) {
  TempDrives::Write(drives_.Src() / "RO.TXT", "x");
  // The attribute is set through the interface, so each backend stores read-only in its own way.
  ASSERT_TRUE(fs_.FileSetAttr("S:\\RO.TXT", platform::kAttrReadOnly | kAttrArchive));
  fs::create_directory(drives_.Src() / "DIR");
  EXPECT_EQ(fs_.FileOpenWrite("S:\\RO.TXT"), -1);
  EXPECT_EQ(fs_.Last().code, EACCES);
  EXPECT_EQ(fs_.FileOpenWrite("S:\\DIR"), -1);
  EXPECT_EQ(fs_.FileOpenWrite("S:\\NONE.TXT"), -1);
  EXPECT_FALSE(fs::exists(drives_.Src() / "NONE.TXT"));  // opening never creates
}

}  // namespace
}  // namespace sumbra::testing
