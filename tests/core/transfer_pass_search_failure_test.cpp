// A folder the pass cannot search (no access, gone, not there) stops it with the failure
// message: a backup that could not look at its source must not end as one with nothing to do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/transfer_fixture.h"
#include "platform/dos/dos_layer.h"
#include "support/cp932_text.h"
#include "support/unprivileged.h"

namespace sumbra::testing {
namespace {

struct LockedCase {
  const char* label;
  int mode;
  const char* locked;  // the folder of mode 311, below S:
  const char* src_file;
  std::string failed_pattern;
};

class LockedFolderTest : public ::testing::TestWithParam<LockedCase> {};

TEST_P(LockedFolderTest, StopsWithTheFailureMessageInsteadOfReportingNothingToDo) {
  const LockedCase& c = GetParam();
  TempDrives drives;
  TempDrives::Write(drives.Src() / "OK" / "F.TXT", "f");
  TempDrives::Write(drives.Src() / c.locked / "SECRET.TXT", "s");
  ASSERT_EQ(::chmod((drives.Src() / c.locked).c_str(), 0311), 0);

  UnprivilegedRun run = RunUnprivileged(drives.Root(), [&]() -> std::string {
    platform::DosLayer fs(drives.Drives());
    TestHost host;
    Session s(fs, host);
    s.state.SrcDir = c.mode == 3 ? "S:\\" : std::string("S:\\") + c.locked + "\\";
    s.state.DesDir = "D:\\";
    s.state.SrcFile = c.src_file;
    s.state.VirtualMode = false;
    s.state.VirtualPrefix.clear();
    s.state.DesUnconfirmed = false;
    s.state.ScriptMode = true;
    ModeChoice(s, c.mode);
    SumbraMain(s);
    std::string failures;
    const std::string box = c.failed_pattern + s.state.OpName + ToCp932("は失敗しました");
    if (host.boxes.size() != 1 || host.boxes[0].text != box) failures += "no failure box; ";
    if (s.state.StopFlag != kStop) failures += "not stopped; ";
    if (s.state.ScriptOk) failures += "the script would go on; ";
    if (std::filesystem::exists(drives.Dst() / "SECRET.TXT")) failures += "copied; ";
    return failures;
  });
  if (run.skipped) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(run.failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LockedFolderTest,
    ::testing::Values(LockedCase{.label = "Copy",
                                 .mode = 2,
                                 .locked = "LOCKED",
                                 .src_file = "*.*",
                                 .failed_pattern = "S:\\LOCKED\\*.*\x82\xCC"},
                      LockedCase{.label = "Move",
                                 .mode = 4,
                                 .locked = "LOCKED",
                                 .src_file = "*.*",
                                 .failed_pattern = "S:\\LOCKED\\*.*\x82\xCC"},
                      LockedCase{.label = "Delete",
                                 .mode = 5,
                                 .locked = "LOCKED",
                                 .src_file = "*.*",
                                 .failed_pattern = "S:\\LOCKED\\*.*\x82\xCC"},
                      // The scan of the tree meets the folder before any file is copied.
                      LockedCase{.label = "CopyWithSubfolders",
                                 .mode = 3,
                                 .locked = "LOCKED",
                                 .src_file = "*.*",
                                 .failed_pattern = "S:\\LOCKED\\*.*\x82\xCC"}),
    [](const auto& info) { return std::string(info.param.label); });

// An update into a destination that may be there but cannot be read is no update into a
// missing folder: not listable, behind a folder that cannot be passed, or spelled otherwise
// on disk in a folder that cannot be listed. Each stops with the failure message.
struct UnreadableDestinationCase {
  const char* label;
  const char* made;    // the folder made below D: (its parent, too)
  const char* locked;  // the folder below D: whose mode is set
  int locked_mode;
  const char* des_dir;
};

void PrintTo(const UnreadableDestinationCase& c, std::ostream* os) { *os << c.label; }

class UnreadableDestinationTest : public ::testing::TestWithParam<UnreadableDestinationCase> {};

TEST_P(UnreadableDestinationTest, UpdateStopsWithTheFailureMessage) {
  const UnreadableDestinationCase& c = GetParam();
  TempDrives drives;
  TempDrives::Write(drives.Src() / "A.TXT", "new");
  TempDrives::Write(drives.Dst() / c.made / "A.TXT", "old");
  ASSERT_EQ(::chmod((drives.Dst() / c.locked).c_str(), c.locked_mode), 0);

  UnprivilegedRun run = RunUnprivileged(drives.Root(), [&]() -> std::string {
    platform::DosLayer fs(drives.Drives());
    TestHost host;
    Session s(fs, host);
    s.state.SrcDir = "S:\\";
    s.state.DesDir = c.des_dir;
    s.state.SrcFile = "*.*";
    s.state.VirtualMode = false;
    s.state.VirtualPrefix.clear();
    s.state.ScriptMode = true;
    ModeChoice(s, 0);
    SumbraMain(s);
    std::string failures;
    const std::string box = std::string(c.des_dir) + "*.*" + ToCp932("の置換(更新)は失敗しました");
    if (host.boxes.size() != 1 || host.boxes[0].text != box) failures += "no failure box; ";
    if (s.state.StopFlag != kStop) failures += "not stopped; ";
    if (s.state.ScriptOk) failures += "the script would go on; ";
    return failures;
  });
  if (run.skipped) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(run.failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnreadableDestinationTest,
    ::testing::Values(UnreadableDestinationCase{.label = "NotListable",
                                                .made = "LOCKED",
                                                .locked = "LOCKED",
                                                .locked_mode = 0311,
                                                .des_dir = "D:\\LOCKED\\"},
                      UnreadableDestinationCase{.label = "BehindAFolderNotPassable",
                                                .made = "SHUT/SUB",
                                                .locked = "SHUT",
                                                .locked_mode = 0,
                                                .des_dir = "D:\\SHUT\\SUB\\"},
                      UnreadableDestinationCase{.label = "OtherSpellingInAFolderNotListable",
                                                .made = "NOLIST/sub",
                                                .locked = "NOLIST",
                                                .locked_mode = 0311,
                                                .des_dir = "D:\\NOLIST\\SUB\\"}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder removed at a given moment of the pass: while the tree is scanned, or after the
// scan and before the pass searches it.
struct VanishCase {
  const char* label;
  std::string removed_at_label6;  // the running status seen at the turns that remove it
  int occurrence;                 // at which of those turns
  std::vector<std::string> rows;  // file rows before the summary
};

class VanishedFolderTest : public TransferTest, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(VanishedFolderTest, StopsWithTheFailureMessage) {
  const VanishCase& c = GetParam();
  Src("AAA/X.TXT", "x");
  Src("GONE/Y.TXT", "y");
  Src("GONE/DEEP/Z.TXT", "z");
  bool removed = false;
  int seen = 0;
  host_.on_process = [&] {
    if (!removed && Label(kPassLine).Text == c.removed_at_label6 && ++seen == c.occurrence) {
      std::filesystem::remove_all(drives_.Src() / "GONE");
      removed = true;
    }
  };
  Mode(3);
  st().ScriptMode = true;
  SumbraMain(s_);
  ASSERT_TRUE(removed);
  std::vector<std::string> rows = Rows();
  ASSERT_FALSE(rows.empty());
  rows.pop_back();
  EXPECT_EQ(rows, c.rows);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("S:\\GONE\\", 0), 0u) << BoxTexts()[0];
  EXPECT_EQ(st().StopFlag, kStop);
  EXPECT_FALSE(st().ScriptOk);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, VanishedFolderTest,
    ::testing::Values(
        // The scan's second turn comes after the source folder's listing found GONE.
        VanishCase{"DuringTheScan", "- " + ToCp932("コピー実行中 -"), 2, {}},
        // The pass has searched AAA; GONE's search comes next.
        VanishCase{"BetweenScanAndRun", ToCp932("実行中 - S:\\AAA\\*.*"), 1, {"S:\\AAA\\X.TXT"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Packed times from 2044 on have the top bit set; the later time must still be the greater.
struct StampYearCase {
  const char* label;
  long long source_time;
  long long destination_time;
  bool replaced;
};

class LateDateTest : public TransferTest, public ::testing::WithParamInterface<StampYearCase> {};

TEST_P(LateDateTest, UpdateTakesOnlyTheLaterFile) {
  const StampYearCase& c = GetParam();
  TempDrives::Write(drives_.Src() / "A.TXT", "source", c.source_time);
  TempDrives::Write(drives_.Dst() / "A.TXT", "destination", c.destination_time);
  Mode(0);
  SumbraMain(s_);
  EXPECT_EQ(ReadDst("A.TXT"), c.replaced ? "source" : "destination");
  EXPECT_EQ(host_.boxes.size(), 0u);
}

constexpr long long kYear2000 = 959817600;   // 2000-06-01
constexpr long long kYear2020 = 1590969600;  // 2020-06-01
constexpr long long kYear2043 = 2316124800;  // 2043-06-01
constexpr long long kYear2045 = 2379196800;  // 2045-06-01
constexpr long long kYear2050 = 2537654400;  // 2050-06-01

INSTANTIATE_TEST_SUITE_P(
    Years, LateDateTest,
    ::testing::Values(StampYearCase{"OldSourceKeepsTheDestinationOf2050", kYear2000, kYear2050,
                                    false},
                      StampYearCase{"SourceOf2050ReplacesOneOf2020", kYear2050, kYear2020, true},
                      StampYearCase{"SourceOf2045ReplacesOneOf2043", kYear2045, kYear2043, true},
                      StampYearCase{"SourceOf2043KeepsOneOf2045", kYear2043, kYear2045, false},
                      StampYearCase{"LaterOf2050Replaces", kYear2050 + 4, kYear2050, true},
                      StampYearCase{"EqualOf2050Keeps", kYear2050, kYear2050, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Entries a search of the source cannot hand out count as left out; what the destination
// holds is no entry of the run.
TEST_F(TransferTest, LeftOutCountsOnlyWhatTheSourceSearchCouldNotHandOut) {
  Src("A.TXT", "a");
  ASSERT_EQ(::mkfifo((drives_.Src() / "PIPE").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((drives_.Dst() / "DPIPE").c_str(), 0644), 0);
  std::filesystem::create_symlink(drives_.Src() / "nowhere", drives_.Src() / "DANGLING");
  Mode(1);  // the snapshot of the destination sees its FIFO
  SumbraMain(s_);
  EXPECT_EQ(Rows().front(), "S:\\A.TXT");
  EXPECT_EQ(st().LeftOut, 2);
  EXPECT_EQ(host_.notices.size(), 3u);  // all three are named
  EXPECT_FALSE(st().CountLeftOut);
}

}  // namespace
}  // namespace sumbra::testing
