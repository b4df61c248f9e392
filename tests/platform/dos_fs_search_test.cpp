// Directory search through the interface over real folders, the same on every backend:
// order, the attribute mask, name masks, failures, times and sizes.
#include <filesystem>
#include <fstream>

#include "dos_fs_fixture.h"
#include "platform/packed_time.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrAnyFile;

// The host name of a CP932 name.
std::string Host(const std::string& cp932) {
  auto utf8 = sjis::ToUtf8(cp932);
  EXPECT_TRUE(utf8) << "no host form";
  return utf8.value_or("");
}

const std::string kHyou = "\x95\x5C";  // 表: its trail byte is a backslash
const std::string kA = "\x83\x41";     // ア
const std::string kDi = "\x83\x61";    // ヂ: its trail byte is 'a'
const std::string kHalfA = "\xB1";     // ｱ, one byte

using DosFsSearch = DosFsTest;

TEST_F(DosFsSearch, ComesInUpperCasedByteOrderWithDotsFirstBelowTheRoot) {
  for (std::string name :
       {std::string("b.txt"), std::string("A.TXT"), std::string("ab"), std::string("a"),
        std::string("_x"), std::string("~"), kDi, kA, kHyou + ".txt", kHalfA}) {
    TempDrives::Write(drives_.Src() / "sub" / TempDrives::U8(Host(name)), "x");
    TempDrives::Write(drives_.Src() / TempDrives::U8(Host(name)), "x");
  }
  // A drive's root lists no "." and "..": its folder "sub" sorts as SUB among the files.
  EXPECT_EQ(Search("S:\\*.*", kAttrAnyFile),
            (std::vector<std::string>{"a", "A.TXT", "ab", "b.txt", "sub", "_x", "~", kA, kDi,
                                      kHyou + ".txt", kHalfA}));
  EXPECT_EQ(Search("S:\\SUB\\*.*", kAttrAnyFile),
            (std::vector<std::string>{".", "..", "a", "A.TXT", "ab", "b.txt", "_x", "~", kA, kDi,
                                      kHyou + ".txt", kHalfA}));
  EXPECT_TRUE(notices_.empty()) << notices_.front();
}

TEST_F(DosFsSearch, AppliesTheMaskToNamesAndFindsTheFolderCaseInsensitively) {
  for (const char* name : {"README", "readme.txt", "a.b.txt", "a.txtx", "abc", "ab", "a.c"}) {
    TempDrives::Write(drives_.Src() / "Data" / name, "x");
  }
  EXPECT_EQ(Search("S:\\data\\*.TXT", kAttrAnyFile),
            (std::vector<std::string>{"a.b.txt", "readme.txt"}));
  EXPECT_EQ(Search("s:\\DATA\\*.", kAttrAnyFile),
            (std::vector<std::string>{"ab", "abc", "README"}));
  EXPECT_EQ(Search("S:\\DATA\\A?C", kAttrAnyFile), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(Search("S:\\Data\\README.TXT", kAttrAnyFile), (std::vector<std::string>{"readme.txt"}));
}

TEST_F(DosFsSearch, FailsOnAMissingFolderAndAMaskThatMatchesNothing) {
  TempDrives::Write(drives_.Src() / "A.TXT", "x");
  platform::SearchRec rec;
  EXPECT_NE(fs_.FindFirst("S:\\NONE\\*.*", kAttrAnyFile, rec), 0);
  EXPECT_FALSE(rec.Handle);
  fs_.FindClose(rec);  // allowed after a failed search
  EXPECT_NE(fs_.FindFirst("S:\\*.DOC", kAttrAnyFile, rec), 0);
  fs_.FindClose(rec);
  // A folder given with wildcards is no folder: the probe a script makes of "X\*.TXT\*.*".
  EXPECT_NE(fs_.FindFirst("S:\\*.TXT\\*.*", kAttrAnyFile, rec), 0);
  EXPECT_NE(fs_.FindFirst("S:\\A.TXT\\*.*", kAttrAnyFile, rec), 0);
  EXPECT_NE(fs_.FindFirst("Q:\\*.*", kAttrAnyFile, rec), 0);
  EXPECT_NE(fs_.FindFirst("S:\\", kAttrAnyFile, rec), 0);

  ASSERT_EQ(fs_.FindFirst("S:\\*.*", kAttrAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "A.TXT");
  EXPECT_NE(fs_.FindNext(rec), 0);
  EXPECT_NE(fs_.FindNext(rec), 0);  // stays at the end
  fs_.FindClose(rec);
  EXPECT_FALSE(rec.Handle);
}

TEST_F(DosFsSearch, CarriesWholeSizesAndPackedTimesClampedToTheirRange) {
  { std::ofstream big(drives_.Src() / "BIG.BIN"); }
  const long long five_gib = 5LL << 30;
  fs::resize_file(drives_.Src() / "BIG.BIN", five_gib);
  const long long may_1998 = 895647725;                   // 1998-05-20, an odd second
  TempDrives::Write(drives_.Src() / "OLD.TXT", "x", 10);  // 1970
  TempDrives::Write(drives_.Src() / "NOW.TXT", "x", may_1998);
  TempDrives::Write(drives_.Src() / "FAR.TXT", "x", 7258118400);  // 2200

  EXPECT_EQ(Entry("S:\\BIG.BIN").Size, five_gib);
  EXPECT_EQ(Entry("S:\\NOW.TXT").Time, *packed_time::FromHostTime(may_1998));
  EXPECT_EQ(Entry("S:\\OLD.TXT").Time, *packed_time::Pack({1980, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Entry("S:\\FAR.TXT").Time, *packed_time::Pack({2107, 12, 31, 23, 59, 58}));
  fs::create_directory(drives_.Src() / "DIR");
  EXPECT_EQ(Entry("S:\\DIR").Size, 0);
}

struct MaskCase {
  int mask;
  std::vector<std::string> names;
};

class DosFsMask : public DosFsTest, public ::testing::WithParamInterface<MaskCase> {};

// The bits set through the interface, as the attribute dialog sets them; how a backend stores
// them is its own (the POSIX backend's forms are tested with it).
TEST_P(DosFsMask, LeavesOutEntriesWithHiddenSystemOrFolderBitsTheMaskLacks) {
  TempDrives::Write(drives_.Src() / "PLAIN.TXT", "p");
  const struct {
    const char* name;
    int attr;
  } files[] = {{"RO.TXT", 0x21}, {"HID.TXT", 0x22}, {"SYS.TXT", 0x24}, {"HS.TXT", 0x26}};
  for (const auto& file : files) {
    TempDrives::Write(drives_.Src() / file.name, "x");
    ASSERT_TRUE(fs_.FileSetAttr(std::string("S:\\") + file.name, file.attr)) << fs_.Last().text;
  }
  fs::create_directory(drives_.Src() / "SUB");
  fs::create_directory(drives_.Src() / "HSUB");
  ASSERT_TRUE(fs_.FileSetAttr("S:\\HSUB", platform::kAttrHidden)) << fs_.Last().text;

  EXPECT_EQ(Search("S:\\*.*", GetParam().mask, /*with_attr=*/true), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, DosFsMask,
    ::testing::Values(
        MaskCase{0, {"PLAIN.TXT:32", "RO.TXT:33"}},
        MaskCase{1 | 8 | 32, {"PLAIN.TXT:32", "RO.TXT:33"}},  // R, A and V take nothing away
        MaskCase{2, {"HID.TXT:34", "PLAIN.TXT:32", "RO.TXT:33"}},
        MaskCase{4, {"PLAIN.TXT:32", "RO.TXT:33", "SYS.TXT:36"}},
        MaskCase{6, {"HID.TXT:34", "HS.TXT:38", "PLAIN.TXT:32", "RO.TXT:33", "SYS.TXT:36"}},
        MaskCase{16, {"PLAIN.TXT:32", "RO.TXT:33", "SUB:16"}},
        MaskCase{63,
                 {"HID.TXT:34", "HS.TXT:38", "HSUB:18", "PLAIN.TXT:32", "RO.TXT:33", "SUB:16",
                  "SYS.TXT:36"}}));

// Only ENOENT says "the folder was read and nothing matches"; a folder that is not there is
// another answer, so no caller can take a missing folder for an empty one.
struct SearchCodeCase {
  const char* label;
  std::string pattern;
  int code;
};

class DosFsSearchCode : public DosFsTest, public ::testing::WithParamInterface<SearchCodeCase> {};

TEST_P(DosFsSearchCode, TellsNothingMatchingFromNoFolder) {
  TempDrives::Write(drives_.Src() / "A.TXT", "x");
  TempDrives::Write(drives_.Src() / "SUB" / "B.TXT", "x");
  platform::SearchRec rec;
  EXPECT_EQ(fs_.FindFirst(GetParam().pattern, platform::kAttrAnyFile, rec), GetParam().code);
  EXPECT_EQ(fs_.Last().code, GetParam().code);
  fs_.FindClose(rec);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DosFsSearchCode,
    ::testing::Values(SearchCodeCase{"MaskMatchingNothing", "S:\\*.DOC", ENOENT},
                      SearchCodeCase{"NameNotThere", "S:\\SUB\\NONE.TXT", ENOENT},
                      SearchCodeCase{"MissingFolder", "S:\\NONE\\*.*", ENOTDIR},
                      SearchCodeCase{"MissingFolderOnTheWay", "S:\\NONE\\DEEP\\*.*", ENOTDIR},
                      SearchCodeCase{"FileTakenForAFolder", "S:\\A.TXT\\*.*", ENOTDIR},
                      SearchCodeCase{"UnmappedDrive", "Q:\\*.*", ENOTDIR},
                      SearchCodeCase{"PastTheLimit", "S:\\" + std::string(258, 'A'), ENAMETOOLONG}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sumbra::testing
