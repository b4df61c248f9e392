// DOS paths on real folders: relative forms, the current folder, name normalisation, the
// length limit, and the bridges between DOS and host paths.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "posix_fs_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

using PosixFsPaths = PosixFsTest;

TEST_F(PosixFsPaths, RefusesPathsLongerThan260BytesAndNeverCutsThem) {
  // S:\ + folder + \ + name: 3 + 100 + 1 + 156 = 260 bytes.
  const std::string folder(100, 'F');
  const std::string name(156, 'N');
  TempDrives::Write(drives_.Src() / folder / name, "x");
  TempDrives::Write(drives_.Src() / folder / name.substr(0, 155), "short");
  const std::string longest = "S:\\" + folder + "\\" + name;
  ASSERT_EQ(longest.size(), 260u);
  EXPECT_EQ(fs_.FileGetAttr(longest), 32) << fs_.Last().text;

  const std::string too_long = longest + "N";
  EXPECT_EQ(fs_.FileGetAttr(too_long), -1);
  EXPECT_EQ(fs_.Last().code, ENAMETOOLONG);
  EXPECT_FALSE(fs_.CopyFile(longest, "S:\\" + folder + "\\" + name + "X"));
  EXPECT_EQ(fs_.Last().code, ENAMETOOLONG);
  EXPECT_FALSE(fs_.CreateDir(too_long));
  // Short as given, too long once taken against the current folder.
  ASSERT_TRUE(fs_.SetCurrentDir("S:\\" + folder));
  EXPECT_EQ(fs_.FileGetAttr(name), 32);
  EXPECT_EQ(fs_.FileGetAttr(name + "N"), -1);
  EXPECT_EQ(fs_.Last().code, ENAMETOOLONG);
  platform::SearchRec rec;
  EXPECT_NE(fs_.FindFirst(too_long, platform::kAttrAnyFile, rec), 0);
  EXPECT_EQ(HostNames(drives_.Src() / folder),
            (std::vector<std::string>{name.substr(0, 155), name}));
}

TEST_F(PosixFsPaths, ResolvesCaseInsensitivelyButNeverPicksBetweenTwins) {
  TempDrives::Write(drives_.Src() / "Mixed" / "Data.Txt", "d");
  TempDrives::Write(drives_.Src() / "twin.txt", "1");
  TempDrives::Write(drives_.Src() / "TWIN.TXT", "2");
  EXPECT_EQ(fs_.FileGetAttr("S:\\MIXED\\DATA.TXT"), 32);
  EXPECT_EQ(fs_.FileGetAttr("s:\\mixed\\data.txt"), 32);
  // Each exact spelling is its own file; any other spelling is ambiguous.
  EXPECT_TRUE(fs_.FileSetAttr("S:\\twin.txt", 33));
  EXPECT_EQ(fs_.FileGetAttr("S:\\TWIN.TXT"), 32);
  EXPECT_EQ(fs_.FileGetAttr("S:\\Twin.Txt"), -1);
  EXPECT_EQ(fs_.Last().code, ENOTUNIQ);
  EXPECT_NE(fs_.Last().text.find("equal but for case"), std::string::npos);
  EXPECT_FALSE(fs_.DeleteFile("S:\\Twin.txt"));
  EXPECT_EQ(HostNames(drives_.Src()), (std::vector<std::string>{"Mixed", "TWIN.TXT", "twin.txt"}));
}

TEST_F(PosixFsPaths, SeesNamesOtherProgramsChangeBetweenCalls) {
  TempDrives::Write(drives_.Src() / "A.TXT", "new");
  // In the drive's root, and in a folder below it that stays open between the copies.
  for (const std::string folder : {"", "SUB"}) {
    SCOPED_TRACE(folder);
    const fs::path dst = drives_.Dst() / folder;
    const std::string dos = folder.empty() ? "D:\\" : "D:\\" + folder + "\\";
    fs::create_directories(dst);
    // Each copy to a missing exact name looks for other spellings in the folder.
    ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", dos + "A.TXT"));
    TempDrives::Write(dst / "b.txt", "old b");
    ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", dos + "B.TXT"));
    TempDrives::Write(dst / "c.txt", "old c");
    ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", dos + "C.TXT"));
    fs::rename(dst / "c.txt", dst / "moved.txt");
    ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", dos + "C.TXT"));
    TempDrives::Write(dst / "d.txt", "one");
    TempDrives::Write(dst / "D.txt", "two");
    EXPECT_FALSE(fs_.CopyFile("S:\\A.TXT", dos + "D.TXT"));
    std::vector<std::string> expected{"A.TXT", "C.TXT", "D.txt", "b.txt", "d.txt", "moved.txt"};
    EXPECT_EQ(HostNames(dst), expected);
    EXPECT_EQ(TempDrives::Read(dst / "b.txt"), "new");
    EXPECT_EQ(TempDrives::Read(dst / "moved.txt"), "new");
  }
}

// A folder on the way that another program renames, replaces or shadows between two copies
// into it: the second copy lands where a look-up from the drive root finds now, never in the
// folder the first copy used.
struct FolderSwap {
  const char* name;
  const char* first_folder;  // host name the first copy finds for D:\SUB
  std::function<void(const fs::path& dst)> change;
  const char* landing;  // host path under D: the second copy writes, empty when it must fail
};

class PosixFsFolderSwap : public PosixFsTest, public ::testing::WithParamInterface<FolderSwap> {};

TEST_P(PosixFsFolderSwap, ActsOnTheFolderThePathNamesNow) {
  const FolderSwap& c = GetParam();
  TempDrives::Write(drives_.Src() / "A.TXT", "first");
  fs::create_directories(drives_.Dst() / c.first_folder);
  ASSERT_TRUE(fs_.CopyFile("S:\\A.TXT", "D:\\SUB\\A.TXT"));
  ASSERT_EQ(TempDrives::Read(drives_.Dst() / c.first_folder / "A.TXT"), "first");
  c.change(drives_.Dst());
  TempDrives::Write(drives_.Src() / "A.TXT", "second");
  bool copied = fs_.CopyFile("S:\\A.TXT", "D:\\SUB\\A.TXT");
  if (std::string(c.landing).empty()) {
    EXPECT_FALSE(copied);
    return;
  }
  ASSERT_TRUE(copied) << fs_.Last().text;
  EXPECT_EQ(TempDrives::Read(drives_.Dst() / c.landing), "second");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PosixFsFolderSwap,
    ::testing::Values(
        FolderSwap{"RenamedAwayAndMadeAnew", "SUB",
                   [](const fs::path& d) {
                     fs::rename(d / "SUB", d / "OLD");
                     fs::create_directory(d / "SUB");
                   },
                   "SUB/A.TXT"},
        FolderSwap{"ReplacedByALinkToAnotherFolder", "SUB",
                   [](const fs::path& d) {
                     fs::rename(d / "SUB", d / "OLD");
                     fs::create_directory(d / "ELSE");
                     fs::create_directory_symlink("ELSE", d / "SUB");
                   },
                   "ELSE/A.TXT"},
        FolderSwap{"ShadowedByTheExactSpelling", "sub",
                   [](const fs::path& d) { fs::create_directory(d / "SUB"); }, "SUB/A.TXT"},
        FolderSwap{"JoinedByANamesake", "SUB",
                   [](const fs::path& d) { fs::create_directory(d / "Sub"); }, "SUB/A.TXT"},
        FolderSwap{"RenamedToAnotherCase", "SUB",
                   [](const fs::path& d) { fs::rename(d / "SUB", d / "Sub"); }, "Sub/A.TXT"},
        FolderSwap{"GivenATwinInAnotherCase", "sub",
                   [](const fs::path& d) { fs::create_directory(d / "Sub"); }, ""},
        FolderSwap{"ReplacedByAFile", "SUB",
                   [](const fs::path& d) {
                     fs::rename(d / "SUB", d / "OLD");
                     TempDrives::Write(d / "SUB", "not a folder");
                   },
                   ""},
        FolderSwap{"Removed", "SUB", [](const fs::path& d) { fs::remove_all(d / "SUB"); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PosixFsPaths, BridgesDosAndHostPaths) {
  TempDrives::Write(drives_.Src() / "Data" / "A.TXT", "a");
  const std::string src = drives_.Src().string();
  EXPECT_EQ(fs_.HostPath("S:\\DATA\\a.txt"), src + "/Data/A.TXT");
  EXPECT_EQ(fs_.HostPath("S:\\DATA\\NEW\\B.TXT"), src + "/Data/NEW/B.TXT");
  EXPECT_EQ(fs_.HostPath("S:\\"), src);
  const std::string hyou_host = *sjis::ToUtf8("\x95\x5C");  // 表
  EXPECT_EQ(fs_.HostPath("S:\\\x95\x5C\\X"), src + "/" + hyou_host + "/X");

  // The drive with the longest matching folder wins: T: holds S:'s folder too.
  EXPECT_EQ(fs_.DosPathOf(src + "/Data/A.TXT"), "S:\\Data\\A.TXT");
  EXPECT_EQ(fs_.DosPathOf(src), "S:\\");
  EXPECT_EQ(fs_.DosPathOf(src + "/../dst/./x"), "D:\\x");
  EXPECT_EQ(fs_.DosPathOf(drives_.Root().string() + "/other"), "T:\\other");
  EXPECT_EQ(fs_.DosPathOf(src + "/" + hyou_host), "S:\\\x95\x5C");
  EXPECT_EQ(fs_.DosPathOf(src + "/caf\xE9"), std::nullopt);  // not UTF-8
  EXPECT_EQ(fs_.DosPathOf(src + "/a:b"), std::nullopt);      // no DOS name
  EXPECT_EQ(fs_.DosPathOf("/proc"), std::nullopt);           // on no drive
  EXPECT_EQ(fs_.Drives(), (std::vector<char>{'D', 'S', 'T'}));
}

TEST(PosixFsDrives, DefaultsToTheHostRootAndTheHomeFolder) {
  platform::DriveMap drives = platform::DefaultDriveMap();
  EXPECT_EQ(drives.at('Z'), "/");
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    EXPECT_EQ(drives.at('C'), home);
  }
  platform::DosLayer fs(drives);
  EXPECT_EQ(fs.DosPathOf("/etc"), "Z:\\etc");
}

TEST(PosixFsDrives, ReadsTheDrivesSectionAndFallsBackToTheDefaults) {
  TempDrives folder;
  const fs::path ini = folder.Root() / "settings.ini";
  // The settings file is CP932 text: a folder name in it is converted to its host form.
  TempDrives::Write(ini,
                    "[Option]\nFileAttri=32\n[Drives]\nc=/home/me\nX=/srv/\x95\x5C\n"
                    "AB=/ignored\nQ=relative\n1=/ignored\n");
  platform::DriveMap drives = platform::DriveMapFromProfile(platform::ProfileFile(ini.string()));
  EXPECT_EQ(drives,
            (platform::DriveMap{{'C', "/home/me"}, {'X', "/srv/" + *sjis::ToUtf8("\x95\x5C")}}));

  TempDrives::Write(ini, "[Option]\nFileAttri=32\n");
  EXPECT_EQ(platform::DriveMapFromProfile(platform::ProfileFile(ini.string())),
            platform::DefaultDriveMap());
}

TEST(PosixFsDrives, StartsInTheProcessFolderWhenADriveHoldsIt) {
  TempDrives drives;
  std::error_code ec;
  fs::path before = fs::current_path();
  fs::current_path(drives.Src());
  platform::DosLayer fs(drives.Drives());
  fs::current_path(before, ec);
  EXPECT_EQ(fs.GetCurrentDir(), "S:\\");
  platform::DosLayer elsewhere({{'Q', drives.Dst().string()}});
  EXPECT_EQ(elsewhere.GetCurrentDir(), "Q:\\");
}

}  // namespace
}  // namespace sumbra::testing
