// A stop asked for while the pass scans a tree, takes its destination snapshot, lists a
// folder or runs a script line takes effect at the next entry, not after the whole job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/script_fixture.h"
#include "core/transfer_fixture.h"
#include "results/directory_disp.h"
#include "support/cp932_text.h"

namespace sumbra::testing {
namespace {

// The tests set StopFlag from on_process, the hook the host runs at each message turn, and use the
// running count in process_calls or the current script line to choose the moment. They then check
// which work was left undone. One group runs a whole pass, one calls DirectoryDisp directly, and
// one runs scripts through RunPass. The last test sets the flag before the script starts and
// expects it to have no effect.
struct ScanStopCase {
  const char* label;
  int mode;
  int stop_at_turn;
};

class PassStopTest : public TransferTest, public ::testing::WithParamInterface<ScanStopCase> {};

TEST_P(PassStopTest, StopsBeforeAnyFileIsDone) {
  const ScanStopCase& c = GetParam();
  // Twenty folders and one file give the scan enough entries for turn 10 to fall in its middle.
  for (int i = 0; i < 20; ++i) Src("DIR" + std::to_string(i) + "/F.TXT", "f");
  Src("TOP.TXT", "t");
  Dst("TOP.TXT", "old", -100);
  host_.on_process = [&] {
    if (host_.process_calls == c.stop_at_turn) st().StopFlag = kStop;
  };
  st().ScriptMode = true;
  Mode(c.mode);
  SumbraMain(s_);
  EXPECT_EQ(Rows(), std::vector<std::string>{st().OpName + ToCp932("したファイルはありません")});
  // An equal count means no further turn came after the one that set the flag, so no other entry
  // was taken up.
  EXPECT_EQ(host_.process_calls, c.stop_at_turn);
  EXPECT_EQ(ReadDst("TOP.TXT"), "old");
  EXPECT_FALSE(DstHas("DIR0"));
  EXPECT_FALSE(st().ScriptOk);
  EXPECT_EQ(host_.boxes.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Where, PassStopTest,
                         ::testing::Values(ScanStopCase{"TheSnapshot", 0, 1},
                                           ScanStopCase{"TheScanAtItsStart", 3, 1},
                                           ScanStopCase{"TheScanHalfway", 3, 10}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TransferTest, StopDuringAListingKeepsWhatWasReadAndSaysSo) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) Src(name, "x");
  host_.on_process = [&] {
    if (host_.process_calls == 3) st().StopFlag = kStop;
  };
  EXPECT_EQ(DirectoryDisp(s_, "S:\\"), ListingOutcome::kStopped);
  EXPECT_EQ(st().ResultRow, 3);  // two files listed, the summary in row 3
  host_.on_process = nullptr;
  // StopFlag is not cleared between the calls, so this also shows that a new listing drops an old
  // stop. Four files fill rows 1 to 4 and the summary takes row 5.
  EXPECT_EQ(DirectoryDisp(s_, "S:\\"), ListingOutcome::kListed);
  EXPECT_EQ(st().ResultRow, 5);
  EXPECT_EQ(DirectoryDisp(s_, "S:\\NOT-THERE"), ListingOutcome::kNotSearched);
}

class ScriptStopTest : public ScriptFixture, public ::testing::WithParamInterface<const char*> {};

// The stop comes during the given line: the lines after it never run.
TEST_P(ScriptStopTest, LinesAfterAStopNeverRun) {
  const std::string stopping_line = GetParam();
  TempDrives::Write(drives.Src() / "D" / "F.TXT", "f");
  host.on_process = [&] {
    if (s.state.ScriptLine == ToCp932(stopping_line)) s.state.StopFlag = kStop;
  };
  RunPass(Lines({"MD D:\\ONE", stopping_line, "MD D:\\AFTER"}));
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "AFTER"));
  // In the RD D:\ONE case this also shows that the stopped line itself was not carried out.
  EXPECT_TRUE(std::filesystem::exists(drives.Dst() / "ONE"));
  EXPECT_FALSE(s.state.ScriptChecked);
  EXPECT_EQ(Rows().back(), "2行目:(" + stopping_line + "で実行を中止しました");
}

INSTANTIATE_TEST_SUITE_P(Lines, ScriptStopTest,
                         ::testing::Values("MD D:\\TWO", "RD D:\\ONE", "REM NOTHING",
                                           "XCOPY S:\\ D:\\X"));

TEST_F(ScriptFixture, StopLeftFromAnEarlierPassDoesNotStopTheNextScript) {
  s.state.StopFlag = kStop;
  RunPass(Lines({"MD D:\\ONE", "MD D:\\TWO"}));
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_TRUE(std::filesystem::exists(drives.Dst() / "TWO"));
}

}  // namespace
}  // namespace sumbra::testing
