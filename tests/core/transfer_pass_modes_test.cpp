// Each mode of the transfer pass on a small real folder pair: what it selects, what lands on
// disk, the rows and the summary; virtual runs; the time comparison; exclude and mode 3.
#include <gtest/gtest.h>

#include "results/result_log.h"
#include "support/cp932_text.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

using Files = std::map<std::string, std::string>;  // host name -> content

struct ModeCase {
  const char* label;
  int mode;
  std::vector<std::string> rows;  // the file rows, then the summary line
  const char* first;              // Label6 after the pass (UTF-8)
  const char* second;             // Label7 after the pass (UTF-8)
  Files src_after;
  Files dst_after;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.label; }

const std::string kA(1000, 'a');
const std::string kB(20, 'b');
const std::string kC(300, 'c');

class ModeTest : public TransferTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // A.TXT is newer at the source, B.TXT is the same on both sides, C.TXT is new.
  void MakePair() {
    Src("A.TXT", kA, 2);
    Src("B.TXT", kB);
    Src("C.TXT", kC);
    Dst("A.TXT", "old-a");
    Dst("B.TXT", "old-b");
  }
  Files Contents(const std::filesystem::path& dir) {
    Files files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      files[e.path().filename().string()] = TempDrives::Read(e.path());
    }
    return files;
  }
};

TEST_P(ModeTest, DoesItsFilesAndSumsUp) {
  const ModeCase& c = GetParam();
  MakePair();
  Mode(c.mode);
  if (c.mode == 5) host_.answers = {BoxAnswer::Ok};  // the delete-all warning

  SumbraMain(s_);

  EXPECT_EQ(host_.unexpected_boxes, 0);
  std::vector<std::string> expected_rows = c.rows;
  expected_rows.push_back(ToCp932(c.first) + ToCp932(c.second));
  EXPECT_EQ(Rows(), expected_rows);
  EXPECT_EQ(Label(kPassLine).Text, ToCp932(c.first));
  EXPECT_EQ(Label(kPassLine).Color, StatusColor::Done);
  EXPECT_EQ(Label(kSummaryLine).Text, ToCp932(c.second));
  EXPECT_EQ(Label(kSummaryLine).Color, StatusColor::Done);
  EXPECT_EQ(Contents(drives_.Src()), c.src_after);
  EXPECT_EQ(Contents(drives_.Dst()), c.dst_after);
  EXPECT_EQ(st().DoneTotal, static_cast<int>(c.rows.size()));
  EXPECT_EQ(st().StopFlag, kGoOn);
  EXPECT_TRUE(st().ScriptOk);
  EXPECT_EQ(st().DeleteStep, c.mode == 5);  // a move ends with it off
  EXPECT_FALSE(st().PassRunning);
}

const Files kSrcAll = {{"A.TXT", kA}, {"B.TXT", kB}, {"C.TXT", kC}};

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTest,
    ::testing::Values(ModeCase{.label = "Update",
                               .mode = 0,
                               .rows = {"S:\\A.TXT"},
                               .first = "1 個 1,000 ﾊﾞｲﾄのファイルを",
                               .second = "置換(更新)しました",
                               .src_after = kSrcAll,
                               .dst_after = {{"A.TXT", kA}, {"B.TXT", "old-b"}}},
                      ModeCase{
                          .label = "Add",
                          .mode = 1,
                          .rows = {"S:\\C.TXT"},
                          .first = "1 個 300 ﾊﾞｲﾄのファイルを",
                          .second = "置換(追加)しました",
                          .src_after = kSrcAll,
                          .dst_after = {{"A.TXT", "old-a"}, {"B.TXT", "old-b"}, {"C.TXT", kC}}},
                      ModeCase{.label = "Copy",
                               .mode = 2,
                               .rows = {"S:\\A.TXT", "S:\\B.TXT", "S:\\C.TXT"},
                               .first = "3 個 1,320 ﾊﾞｲﾄのファイルを",
                               .second = "コピーしました",
                               .src_after = kSrcAll,
                               .dst_after = kSrcAll},
                      ModeCase{.label = "Move",
                               .mode = 4,
                               .rows = {"S:\\A.TXT", "S:\\B.TXT", "S:\\C.TXT"},
                               .first = "3 個 1,320 ﾊﾞｲﾄのファイルを",
                               .second = "移動しました",
                               .src_after = {},
                               .dst_after = kSrcAll},
                      ModeCase{.label = "Delete",
                               .mode = 5,
                               .rows = {"S:\\A.TXT", "S:\\B.TXT", "S:\\C.TXT"},
                               .first = "3 個 1,320 ﾊﾞｲﾄのファイルを",
                               .second = "削除しました",
                               .src_after = {},
                               .dst_after = {{"A.TXT", "old-a"}, {"B.TXT", "old-b"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TransferTest, CopiedFileKeepsTheSourceTimeAndGetsRowTexts) {
  Src("a.txt", "12345", 2);
  Mode(2);
  SumbraMain(s_);
  // A file new at the destination gets the upper-cased name.
  ASSERT_TRUE(DstHas("A.TXT"));
  EXPECT_EQ(TempDrives::MTime(drives_.Dst() / "A.TXT"), kBaseTime + 2);
  EXPECT_EQ(s_.results.Cell(kNameColumn, 1), "S:\\A.TXT");
  EXPECT_EQ(s_.results.Cell(kSizeColumn, 1), "-----------5");
  EXPECT_EQ(s_.results.Cell(kAttrColumn, 1), "   ");
  EXPECT_EQ(s_.recent.Lines(), std::vector<std::string>{"S:\\A.TXT"});
}

TEST_F(TransferTest, UpdateWithNothingToDoSaysSo) {
  // An empty destination selects nothing in mode 0.
  for (const char* des : {"D:\\"}) {
    SCOPED_TRACE(des);
    ClearResults(s_);
    Src("A.TXT", "new", 2);
    st().DesDir = des;
    Mode(0);
    SumbraMain(s_);
    const std::string none = ToCp932("置換(更新)したファイルはありません");
    EXPECT_EQ(Rows(), std::vector<std::string>{none});
    EXPECT_EQ(Label(kPassLine).Text, none);
    EXPECT_EQ(Label(kPassLine).Color, StatusColor::Done);
    EXPECT_EQ(Label(kSummaryLine).Text, "");
    EXPECT_EQ(Label(kSummaryLine).Color, StatusColor::Neutral);
    EXPECT_FALSE(DstHas("A.TXT"));
    EXPECT_EQ(host_.boxes.size(), 0u);
  }
}

// An update into a folder that does not exist has nothing to replace, and says so; the
// script goes on. Every other destination the snapshot cannot search stops the pass: an add
// into a missing folder (its copies could not be made), and a folder on a drive that is not
// there (a letter mistyped, an unmounted disk), which would pass for one with nothing to do.
struct MissingDestinationCase {
  const char* label;
  int mode;
  const char* des_dir;
  bool drive_folder_gone;  // the host folder drive D: stands for is removed first
  bool stopped;
};

void PrintTo(const MissingDestinationCase& c, std::ostream* os) { *os << c.label; }

class MissingDestinationTest : public TransferTest,
                               public ::testing::WithParamInterface<MissingDestinationCase> {};

TEST_P(MissingDestinationTest, OnlyAnUpdateIntoAMissingFolderHasNothingToDo) {
  const MissingDestinationCase& c = GetParam();
  Src("A.TXT", "new", 2);
  Dst("FILE.TXT", "a file where a folder is named");
  if (c.drive_folder_gone) std::filesystem::remove_all(drives_.Dst());
  st().DesDir = c.des_dir;
  st().ScriptMode = true;
  Mode(c.mode);

  SumbraMain(s_);

  std::vector<std::string> boxes;
  if (c.stopped) {
    boxes.push_back(std::string(c.des_dir) + "*.*" + ToCp932("の") + st().OpName +
                    ToCp932("は失敗しました"));
  }
  EXPECT_EQ(BoxTexts(), boxes);
  EXPECT_EQ(st().StopFlag, c.stopped ? kStop : kGoOn);
  EXPECT_EQ(st().ScriptOk, !c.stopped);
  const std::string none = st().OpName + ToCp932("したファイルはありません");
  EXPECT_EQ(Rows(), std::vector<std::string>{none});
  EXPECT_EQ(Label(kPassLine).Text, none);
  EXPECT_EQ(Label(kPassLine).Color, StatusColor::Done);
  EXPECT_EQ(Label(kSummaryLine).Text, "");
  EXPECT_FALSE(DstHas("MISSING"));
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "A.TXT"), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, MissingDestinationTest,
    ::testing::Values(
        MissingDestinationCase{"UpdateIntoAMissingFolder", 0, "D:\\MISSING\\", false, false},
        MissingDestinationCase{"UpdateBelowAMissingFolder", 0, "D:\\MISSING\\DEEPER\\", false,
                               false},
        MissingDestinationCase{"UpdateIntoAFileNamedAsFolder", 0, "D:\\FILE.TXT\\", false, false},
        MissingDestinationCase{"UpdateOnADriveNotMapped", 0, "X:\\MISSING\\", false, true},
        MissingDestinationCase{"UpdateOnADriveFolderGone", 0, "D:\\MISSING\\", true, true},
        MissingDestinationCase{"AddIntoAMissingFolder", 1, "D:\\MISSING\\", false, true},
        MissingDestinationCase{"AddIntoAFileNamedAsFolder", 1, "D:\\FILE.TXT\\", false, true}),
    [](const auto& info) { return std::string(info.param.label); });

struct StampCase {
  long long src_offset;  // seconds relative to the destination copy
  bool copied;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << "source " << c.src_offset << " s"; }

class UpdateStampTest : public TransferTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(UpdateStampTest, OnlyAStrictlyNewerSourceIsCopied) {
  Src("A.TXT", "source", GetParam().src_offset);
  Dst("A.TXT", "dest");
  Mode(0);
  SumbraMain(s_);
  EXPECT_EQ(ReadDst("A.TXT"), GetParam().copied ? "source" : "dest");
  EXPECT_EQ(st().DoneTotal, GetParam().copied ? 1 : 0);
}

// Equal stamps do not select; one packed step (2 seconds) newer does; older never does.
INSTANTIATE_TEST_SUITE_P(Stamps, UpdateStampTest,
                         ::testing::Values(StampCase{0, false}, StampCase{2, true},
                                           StampCase{-2, false}, StampCase{1, false}));

TEST_F(TransferTest, FirstOfTwoDestinationNamesEqualButForCaseDecides) {
  // The search lists A.TXT before a.txt; only the first one found counts, as a walk of the
  // snapshot from its start would stop there. It is newer than the source: nothing to do.
  Src("A.TXT", "source", 2);
  Dst("A.TXT", "newer", 4);
  Dst("a.txt", "older", -100);
  Mode(0);
  SumbraMain(s_);
  EXPECT_EQ(st().DoneTotal, 0);
  EXPECT_EQ(st().DesNameList, (std::vector<std::string>{"A.TXT", "A.TXT"}));
  EXPECT_EQ(ReadDst("a.txt"), "older");
}

TEST_F(TransferTest, AddSkipsNamesTheDestinationHoldsEvenAsFolderOrInOtherCase) {
  Src("X", "file named like a folder", 2);
  Src("B.TXT", "b", 2);
  Src("C.TXT", "c", 2);
  std::filesystem::create_directories(drives_.Dst() / "x");
  Dst("b.txt", "older but present", -100);
  Mode(1);
  SumbraMain(s_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"S:\\C.TXT", ToCp932("1 個 1 ﾊﾞｲﾄのファイルを") +
                                                               ToCp932("置換(追加)しました")}));
  EXPECT_TRUE(std::filesystem::is_directory(drives_.Dst() / "x"));
  EXPECT_EQ(ReadDst("b.txt"), "older but present");
}

TEST_F(TransferTest, ZeroByteFilesLeaveTwoBlanksInTheSummary) {
  Src("A.TXT", "");
  Src("B.TXT", "");
  Mode(2);
  SumbraMain(s_);
  EXPECT_EQ(Label(kPassLine).Text, ToCp932("2 個  ﾊﾞｲﾄのファイルを"));
}

TEST_F(TransferTest, AttributeMaskDecidesWhichFilesAreTaken) {
  Src("PLAIN.TXT", "p");
  Src("RO.TXT", "r");
  Src("HID.TXT", "h");
  ASSERT_TRUE(fs_.FileSetAttr("S:\\RO.TXT", platform::kAttrReadOnly));
  ASSERT_TRUE(fs_.FileSetAttr("S:\\HID.TXT", platform::kAttrHidden | platform::kAttrArchive));
  ASSERT_TRUE(fs_.FileSetAttr("S:\\PLAIN.TXT", 0));
  Mode(2);
  Virtual();
  SumbraMain(s_);
  // 32 takes a file with no bits at all and every file with the archive bit; a file with
  // only the read-only bit is left out.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"S:\\PLAIN.TXT", ToCp932("1 個 1 ﾊﾞｲﾄのファイルを") +
                                                                   ToCp932("仮想コピーしました")}));
  // Only the entries that passed the test had a message turn.
  EXPECT_EQ(host_.process_calls, 1);
}

TEST_F(TransferTest, ExcludeRunLeavesTheSelectedFileOutInEveryFolder) {
  Src("A.TXT", "a");
  Src("B.TXT", "b");
  Src("C.DOC", "c");
  Src("SUB/A.TXT", "a2");
  Src("SUB/D.TXT", "d");
  Mode(3);
  st().FileSelected = true;
  st().SrcFile = "A.TXT";
  st().ExcludeRun = true;
  host_.mask = "*.TXT";
  SumbraMain(s_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "S:\\B.TXT", "S:\\SUB\\D.TXT",
                        ToCp932("2 個 2 ﾊﾞｲﾄのファイルを") + ToCp932("コピーしました")}));
  EXPECT_FALSE(DstHas("A.TXT"));
  EXPECT_FALSE(DstHas("SUB/A.TXT"));
  EXPECT_TRUE(DstHas("SUB/D.TXT"));
}

TEST_F(TransferTest, SubfolderCopyOfASelectedFileVisitsEveryFolderAndCreatesThemAll) {
  Src("A.TXT", "top");
  Src("B.TXT", "b");
  Src("one/A.TXT", "one");
  Src("one/deep/a.txt", "deep");
  Src("two/B.TXT", "b2");
  std::filesystem::create_directories(drives_.Src() / "empty");
  Mode(3);
  st().FileSelected = true;
  st().SrcFile = "A.TXT";
  SumbraMain(s_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "S:\\A.TXT", "S:\\ONE\\A.TXT", "S:\\ONE\\DEEP\\A.TXT",
                        ToCp932("3 個 10 ﾊﾞｲﾄのファイルを") + ToCp932("コピーしました")}));
  EXPECT_EQ(ReadDst("ONE/DEEP/A.TXT"), "deep");
  for (const char* folder : {"ONE", "ONE/DEEP", "TWO", "EMPTY"}) {
    EXPECT_TRUE(std::filesystem::is_directory(drives_.Dst() / folder)) << folder;
  }
  EXPECT_FALSE(DstHas("B.TXT"));
  EXPECT_FALSE(DstHas("TWO/B.TXT"));
}

TEST_F(TransferTest, MoveOfTwoVirtualFilesReportsAndTouchesNothing) {
  Src("A.TXT", std::string(1024, 'x'));
  Src("B.TXT", std::string(1024, 'y'));
  Mode(4);
  Virtual();
  st().DesUnconfirmed = true;
  auto before = DiskImage();
  SumbraMain(s_);
  EXPECT_EQ(host_.boxes.size(), 0u);  // no re-confirmation in a virtual run
  EXPECT_EQ(Label(kPassLine).Text, ToCp932("2 個 2,048 ﾊﾞｲﾄのファイルを"));
  EXPECT_EQ(Label(kSummaryLine).Text, ToCp932("仮想移動しました"));
  EXPECT_EQ(DiskImage(), before);
}

class VirtualModeTest : public TransferTest, public ::testing::WithParamInterface<int> {};

TEST_P(VirtualModeTest, LeavesTheDiskByteForByteAsItWas) {
  Src("A.TXT", "new a", 2);
  Src("B.TXT", "new b", 2);
  Src("SUB/C.TXT", "c");
  Src("SUB/DEEP/D.TXT", "d");
  Dst("A.TXT", "old a");
  Dst("RO.TXT", "ro");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\RO.TXT", platform::kAttrReadOnly));
  Src("RO.TXT", "ro source", 2);
  Mode(GetParam());
  Virtual();
  if (GetParam() == 5) host_.answers = {BoxAnswer::Ok};  // the warning comes in virtual runs too
  auto before = DiskImage();
  SumbraMain(s_);
  EXPECT_EQ(DiskImage(), before);
  EXPECT_EQ(host_.unexpected_boxes, 0);
  EXPECT_GT(st().DoneTotal, 0);
  EXPECT_EQ(Label(kSummaryLine).Text.substr(0, ToCp932("仮想").size()), ToCp932("仮想"));
}

INSTANTIATE_TEST_SUITE_P(EveryMode, VirtualModeTest, ::testing::Range(0, 6));

}  // namespace
}  // namespace sumbra::testing
