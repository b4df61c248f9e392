// The subfolder tree: which folders it lists, in which order, and that it ends on a tree
// whose links lead back into itself.
#include <gtest/gtest.h>

#include "support/folder_link.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

struct TreeCase {
  const char* label;
  std::vector<std::string> folders;  // host folders under the source, created in this order
  std::vector<std::string> expected;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.label; }

class SubDirOrderTest : public TransferTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(SubDirOrderTest, ListsEveryFolderAfterItsParentInByteOrder) {
  for (const std::string& folder : GetParam().folders) {
    std::filesystem::create_directories(drives_.Src() / folder);
  }
  Src("FILE.TXT", "files are not folders");
  SubDirScan(s_);
  EXPECT_EQ(st().SubDirList, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, SubDirOrderTest,
    ::testing::Values(TreeCase{"NoSubfolders", {}, {}},
                      TreeCase{"UpperCased", {"docs/img"}, {"DOCS", "DOCS\\IMG"}},
                      // The backslash sorts after the letters, so AB comes between A and A\X.
                      TreeCase{"BackslashAfterLetters", {"A/X", "AB"}, {"A", "AB", "A\\X"}},
                      TreeCase{"DotFoldersLeftOutWithAllBelow", {".cache/inner", "a.b"}, {"A.B"}},
                      TreeCase{"ThreeLevels",
                               {"b/b2/b3", "a/a2/a3", "c"},
                               {"A", "A\\A2", "A\\A2\\A3", "B", "B\\B2", "B\\B2\\B3", "C"}},
                      TreeCase{
                          "DigitsBeforeBackslash", {"A/Z", "A1", "A-"}, {"A", "A-", "A1", "A\\Z"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TransferTest, HiddenAndSystemFoldersAreListedWhateverTheMask) {
  std::filesystem::create_directories(drives_.Src() / "HID/IN");
  std::filesystem::create_directories(drives_.Src() / "SYS");
  ASSERT_TRUE(fs_.FileSetAttr("S:\\HID", platform::kAttrHidden | platform::kAttrDirectory));
  ASSERT_TRUE(fs_.FileSetAttr("S:\\SYS", platform::kAttrSystem | platform::kAttrDirectory));
  st().AttrMask = platform::kAttrArchive;
  SubDirScan(s_);
  EXPECT_EQ(st().SubDirList, (std::vector<std::string>{"HID", "HID\\IN", "SYS"}));
}

TEST_F(TransferTest, MissingSourceGivesAnEmptyTree) {
  st().SubDirList = {"STALE"};
  st().SrcDir = "S:\\NOT-THERE\\";
  SubDirScan(s_);
  EXPECT_TRUE(st().SubDirList.empty());
}

// One loop link per case, so that without the guard the scan still ends (at the path
// limit) and the test fails instead of hanging.
class LinkLoopTest : public TransferTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LinkLoopTest, LinkBackToAnAncestorIsNotFollowed) {
  namespace fs = std::filesystem;
  fs::create_directories(drives_.Src() / "A/B");
  fs::create_directories(drives_.Src() / "OTHER");
  Src("A/B/F.TXT", "f");
  const std::string target = GetParam();
  if (std::string why = MakeFolderLink(target == "root" ? drives_.Src() : fs::path(".."),
                                       drives_.Src() / "A" / "B" / "LOOP");
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  // A link to a folder that is no ancestor is an ordinary folder of the tree.
  ASSERT_EQ(MakeFolderLink(drives_.Src() / "OTHER", drives_.Src() / "A" / "SIDE"), "");
  SubDirScan(s_);
  EXPECT_EQ(st().SubDirList, (std::vector<std::string>{"A", "A\\B", "A\\SIDE", "OTHER"}));

  // A whole subfolder copy over the same tree ends and copies the file once.
  Mode(3);
  Real();
  SumbraMain(s_);
  EXPECT_EQ(st().DoneTotal, 1);
  EXPECT_EQ(ReadDst("A/B/F.TXT"), "f");
  EXPECT_FALSE(DstHas("A/B/LOOP"));
  EXPECT_TRUE(fs::is_directory(drives_.Dst() / "A/SIDE"));
}

INSTANTIATE_TEST_SUITE_P(Targets, LinkLoopTest, ::testing::Values("root", "parent"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace sumbra::testing
