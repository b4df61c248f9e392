// What a real run keeps on Windows: a delete and the old file of a replace go to the Recycle
// Bin, a move's delete of its source and a run that keeps nothing leave the bin alone. Under
// Wine the bin is the freedesktop trash of the user's home, so there the kept file is looked
// for by its name and content.
#ifdef _WIN32
#include <cstdlib>

#include "dos_fs_fixture.h"
#include "platform/cause_words.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine's bin: the trash folder below XDG_DATA_HOME, else below the home, which Wine tells
// its programs in WINEHOMEDIR as a path through the drive it maps to the host's root.
fs::path WineTrashFiles() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return fs::path("Z:" + std::string(data)) / "Trash" / "files";
  }
  const char* home = std::getenv("WINEHOMEDIR");
  if (home == nullptr) return {};
  std::string path = home;
  if (path.rfind("\\??\\", 0) == 0) path.erase(0, 4);
  return fs::path(path) / ".local" / "share" / "Trash" / "files";
}

// The kept files of the given name with the given content. Wine gives a name the bin holds
// already a dash and a number of its own after it.
int KeptCopies(const std::string& name, const std::string& content) {
  std::error_code ec;
  int found = 0;
  for (const auto& entry : fs::directory_iterator(WineTrashFiles(), ec)) {
    const std::string kept = entry.path().filename().string();
    if ((kept == name || kept.rfind(name + "-", 0) == 0) &&
        TempDrives::Read(entry.path()) == content) {
      ++found;
    }
  }
  return found;
}

bool HeldNamesLeft(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(".sumbra-", 0) == 0) return true;
  }
  return false;
}

class Win32RecycleTest : public DosFsTest {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "the Recycle Bin is looked into only under Wine";
    ASSERT_FALSE(WineTrashFiles().empty()) << "no home for Wine's trash";
    // The trash as a desktop session has it. Wine answers for its bin only where the data
    // folder exists, and a home made just for the tests may not have it yet: until then the
    // backend refuses to delete rather than let the shell delete what it cannot recycle.
    std::error_code ec;
    fs::create_directories(WineTrashFiles(), ec);
    fs::create_directories(WineTrashFiles().parent_path() / "info", ec);
    // A content of this test's own, so files kept by earlier tests never count.
    stamp_ = drives_.Root().filename().string();
  }
  std::string Content(const std::string& what) const { return what + " " + stamp_; }
  std::string stamp_;
};

struct KeepCase {
  const char* name;
  bool keep;
  bool replace;  // else a delete
  bool kept;
};

class Win32RecycleCaseTest : public Win32RecycleTest,
                             public ::testing::WithParamInterface<KeepCase> {};

TEST_P(Win32RecycleCaseTest, TheOldFileIsInTheBinExactlyWhenKeepingIsOn) {
  const KeepCase& c = GetParam();
  fs_.KeepOldFiles(c.keep);
  const std::string file = std::string(c.name) + ".TXT";
  TempDrives::Write(drives_.Src() / file, Content("new"));
  TempDrives::Write(drives_.Dst() / file, Content("old"));

  if (c.replace) {
    ASSERT_TRUE(fs_.CopyFile("S:\\" + file, "D:\\" + file)) << fs_.Last().text;
    EXPECT_EQ(TempDrives::Read(drives_.Dst() / file), Content("new"));
  } else {
    ASSERT_TRUE(fs_.DeleteFile("D:\\" + file)) << fs_.Last().text;
    EXPECT_FALSE(fs::exists(drives_.Dst() / file));
  }
  EXPECT_EQ(KeptCopies(file, Content("old")), c.kept ? 1 : 0);
  EXPECT_FALSE(HeldNamesLeft(drives_.Dst()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32RecycleCaseTest,
                         ::testing::Values(KeepCase{"KEEPREP", true, true, true},
                                           KeepCase{"KEEPDEL", true, false, true},
                                           KeepCase{"OFFREP", false, true, false},
                                           KeepCase{"OFFDEL", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32RecycleTest, AMovesDeleteOfItsSourceKeepsNothing) {
  fs_.KeepOldFiles(true);
  TempDrives::Write(drives_.Src() / "MOVED.TXT", Content("moved"));
  platform::FileStamp source;
  platform::FileStamp copy;
  ASSERT_TRUE(fs_.CopyFile("S:\\MOVED.TXT", "D:\\MOVED.TXT", {}, platform::CopyDurability::kCached,
                           &source, &copy))
      << fs_.Last().text;
  ASSERT_TRUE(fs_.DeleteFile("S:\\MOVED.TXT", &source)) << fs_.Last().text;

  EXPECT_FALSE(fs::exists(drives_.Src() / "MOVED.TXT"));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "MOVED.TXT"), Content("moved"));
  EXPECT_EQ(KeptCopies("MOVED.TXT", Content("moved")), 0);
}

TEST_F(Win32RecycleTest, ARefusedReplaceKeepsNothingAndLeavesTheOldFile) {
  fs_.KeepOldFiles(true);
  TempDrives::Write(drives_.Src() / "RO.TXT", Content("new"));
  TempDrives::Write(drives_.Dst() / "RO.TXT", Content("old"));
  ASSERT_TRUE(fs_.FileSetAttr("D:\\RO.TXT", platform::kAttrReadOnly)) << fs_.Last().text;

  EXPECT_FALSE(fs_.CopyFile("S:\\RO.TXT", "D:\\RO.TXT"));
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / "RO.TXT"), Content("old"));
  EXPECT_EQ(KeptCopies("RO.TXT", Content("old")), 0);
  EXPECT_FALSE(HeldNamesLeft(drives_.Dst()));
  ASSERT_TRUE(fs_.FileSetAttr("D:\\RO.TXT", 0)) << fs_.Last().text;
}

// The shell's operation cannot reach a path this long: the file stays, and the call says why.
TEST_F(Win32RecycleTest, AFileTheBinCannotTakeIsNeitherDeletedNorReplaced) {
  fs_.KeepOldFiles(true);
  const std::string name(120, 'L');
  const std::string folder = "D:\\" + name + "\\" + name;
  ASSERT_TRUE(fs_.CreateDir("D:\\" + name)) << fs_.Last().text;
  ASSERT_TRUE(fs_.CreateDir(folder)) << fs_.Last().text;
  const int handle = fs_.FileCreate(folder + "\\OLD.TXT");
  ASSERT_GE(handle, 0) << fs_.Last().text;
  fs_.FileClose(handle);
  TempDrives::Write(drives_.Src() / "OLD.TXT", Content("new"));
  const std::string cannot_keep = sjis::Cp932(platform::cause::kCannotKeep);

  EXPECT_FALSE(fs_.DeleteFile(folder + "\\OLD.TXT"));
  EXPECT_EQ(fs_.Last().Reason(), cannot_keep) << fs_.Last().text;
  EXPECT_NE(fs_.FileGetAttr(folder + "\\OLD.TXT"), -1) << fs_.Last().text;

  EXPECT_FALSE(fs_.CopyFile("S:\\OLD.TXT", folder + "\\OLD.TXT"));
  EXPECT_EQ(fs_.Last().Reason(), cannot_keep) << fs_.Last().text;
  EXPECT_NE(fs_.FileGetAttr(folder + "\\OLD.TXT"), -1) << fs_.Last().text;
  EXPECT_EQ(Search(folder + "\\*.*", platform::kAttrAnyFile),
            (std::vector<std::string>{".", "..", "OLD.TXT"}));
}

}  // namespace
}  // namespace sumbra::testing
#endif  // _WIN32
