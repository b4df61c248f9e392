/*
 * Plays whole scripts against temporary drives and checks the folders, result rows, status labels
 * and flags they leave. A check pass validates the lines and carries out just CD, while a run pass
 * checks each line again and executes it. Session state links the passes: ScriptChecked tells
 * whether the last one ended well, PauseRemaining and PauseLine say where a paused script resumes,
 * and ScriptRunning keeps a second script from starting inside the first. A pass with no pause
 * pending is a fresh start that clears the earlier results. Tests act in the middle of a pass
 * through host.on_process, which is called while the work is going on.
 */
#include "script/script_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/transfer_pass.h"
#include "results/result_log.h"
#include "script_fixture.h"
#include "support/cp932_text.h"

namespace sumbra {
namespace {

using testing::ToCp932;

namespace fs_ = std::filesystem;
using testing::ScriptFixture;
using testing::TempDrives;

using Strings = std::vector<std::string>;

class ScriptRunTest : public ScriptFixture {
 protected:
  // S:\DATA gets two files with different extensions, so a mask can pick one of them, and D:\OUT
  // starts empty. Counts such as DoneTotal in the tests below rest on these two files.
  void SetUp() override {
    TempDrives::Write(drives.Src() / "DATA" / "A.TXT", "alpha");
    TempDrives::Write(drives.Src() / "DATA" / "B.BAK", "beta");
    fs_::create_directories(drives.Dst() / "OUT");
  }
  // Cancel pressed while a transfer pass runs; the turns the runner gives between lines
  // find nothing pressed.
  void CancelInsideThePass() {
    // The hook stays installed after the pass, so a test that goes on with an uncancelled run has
    // to set on_process to null first. It acts just while PassRunning is set, so a script without
    // a transfer command is not stopped by it.
    host.on_process = [this] {
      if (s.state.PassRunning) s.state.StopFlag = kStop;
    };
  }
};

// How a pass ends, in the flags Run control reads afterwards.
struct PassCase {
  // Also becomes the suffix of the gtest name, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  bool run_pass;
  Strings lines;
  bool cancel_in_pass;
  // True when the pass reached its last line, an END or a PAUSE; false after a refused line or a
  // stopped transfer.
  bool checked_after;
  // The number of lines after the PAUSE that are still to run: PAUSE, REM, REM leaves 2. A check
  // pass reads on past PAUSE and leaves 0.
  int pause_after;
  // Whether the pass hid the script window. In this table it goes with checked_after: a pass that
  // fails leaves the window open.
  bool hidden;
  // Expected from run passes alone. A check pass that meets KOPY raises its message but writes no
  // row about stopping.
  bool stop_row;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class ScriptPassStateTest : public ScriptRunTest, public ::testing::WithParamInterface<PassCase> {};

// ScriptRunning must be false however the pass ended, by success, pause, refusal or cancel; if it
// stayed set, the next start would be refused.
TEST_P(ScriptPassStateTest, LeavesTheFlagsRunControlReads) {
  const PassCase& c = GetParam();
  if (c.cancel_in_pass) CancelInsideThePass();
  if (c.run_pass) {
    RunPass(c.lines);
  } else {
    CheckPass(c.lines);
  }
  EXPECT_EQ(s.state.ScriptChecked, c.checked_after);
  EXPECT_EQ(s.state.PauseRemaining, c.pause_after);
  EXPECT_EQ(script_window_hidden, c.hidden ? 1 : 0);
  EXPECT_FALSE(s.state.ScriptRunning);
  Strings rows = Rows();
  // The text is looked for in the last row, because the stop is written after the rows of the
  // commands that did run. The test for an empty list comes first since back() on an empty vector
  // is undefined.
  bool has_stop_row =
      !rows.empty() && rows.back().find("で実行を中止しました") != std::string::npos;
  EXPECT_EQ(has_stop_row, c.stop_row);
}

// The rows that end at END have a KOPY behind it, which would fail the pass if it were read.
// CheckFails and RunFailsCheck meet the same wrong word and differ in the stop row. RunPassStopped
// needs its COPY, because the cancel hook waits for a transfer pass.
INSTANTIATE_TEST_SUITE_P(Passes, ScriptPassStateTest,
                         ::testing::Values(PassCase{.name = "CheckAllLines",
                                                    .run_pass = false,
                                                    .lines = {"REM A", "MD S:\\X",
                                                              "COPY S:\\DATA D:\\OUT"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = true,
                                                    .pause_after = 0,
                                                    .hidden = true,
                                                    .stop_row = false},
                                           PassCase{.name = "CheckEndsAtEnd",
                                                    .run_pass = false,
                                                    .lines = {"REM", "END", "KOPY"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = true,
                                                    .pause_after = 0,
                                                    .hidden = true,
                                                    .stop_row = false},
                                           PassCase{.name = "CheckFails",
                                                    .run_pass = false,
                                                    .lines = {"REM", "KOPY", "REM"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = false,
                                                    .pause_after = 0,
                                                    .hidden = false,
                                                    .stop_row = false},
                                           PassCase{.name = "CheckIgnoresPause",
                                                    .run_pass = false,
                                                    .lines = {"PAUSE", "REM"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = true,
                                                    .pause_after = 0,
                                                    .hidden = true,
                                                    .stop_row = false},
                                           PassCase{.name = "RunToLastLine",
                                                    .run_pass = true,
                                                    .lines = {"REM", "MD S:\\X"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = true,
                                                    .pause_after = 0,
                                                    .hidden = true,
                                                    .stop_row = false},
                                           PassCase{.name = "RunEndsAtEnd",
                                                    .run_pass = true,
                                                    .lines = {"END", "KOPY"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = true,
                                                    .pause_after = 0,
                                                    .hidden = true,
                                                    .stop_row = false},
                                           PassCase{.name = "RunPausesBeforeLast",
                                                    .run_pass = true,
                                                    .lines = {"PAUSE", "REM", "REM"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = true,
                                                    .pause_after = 2,
                                                    .hidden = true,
                                                    .stop_row = false},
                                           PassCase{.name = "RunFailsCheck",
                                                    .run_pass = true,
                                                    .lines = {"REM", "KOPY"},
                                                    .cancel_in_pass = false,
                                                    .checked_after = false,
                                                    .pause_after = 0,
                                                    .hidden = false,
                                                    .stop_row = true},
                                           PassCase{.name = "RunPassStopped",
                                                    .run_pass = true,
                                                    .lines = {"COPY S:\\DATA D:\\OUT", "REM"},
                                                    .cancel_in_pass = true,
                                                    .checked_after = false,
                                                    .pause_after = 0,
                                                    .hidden = false,
                                                    .stop_row = true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no lines to refuse, the check pass succeeds and hides the window. The run pass still counts
// as a fresh start: it empties the rows and the recent list and sets DoneTotal from 4 back to 0.
TEST_F(ScriptRunTest, EmptyScriptPassesAtOnceAndRunOnlyClears) {
  CheckPass({});
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_EQ(script_window_hidden, 1);

  AddResultLine(s, "OLD");
  AddRecent(s, "OLD");
  s.state.DoneTotal = 4;
  RunPass({});
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_EQ(s.state.ResultRow, 1);
  EXPECT_TRUE(s.recent.Lines().empty());
  EXPECT_EQ(s.state.DoneTotal, 0);
  // The counter adds up over the passes, so 2 means that the check and the run each hid the window
  // once.
  EXPECT_EQ(script_window_hidden, 2);
}

// The old results are gone although the first line is refused, so the clearing comes before that
// line is checked.
TEST_F(ScriptRunTest, FreshStartClearsEvenWhenTheCheckFails) {
  AddResultLine(s, "OLD");
  AddResultLine(s, "OLD");
  AddRecent(s, "OLD");
  s.status.Set(kPassLine, StatusColor::Done, "six");
  s.status.Set(kSummaryLine, StatusColor::Done, "seven");
  s.status.Set(kScriptRunningLine, StatusColor::Neutral, "nine");
  s.state.DoneTotal = 5;

  CheckPass(Lines({"KOPY"}));
  EXPECT_EQ(s.state.ResultRow, 1);
  EXPECT_TRUE(s.recent.Lines().empty());
  EXPECT_EQ(s.state.DoneTotal, 0);
  for (int label : {kPassLine, kSummaryLine}) {
    EXPECT_EQ(s.status.Label(label).Color, StatusColor::Neutral);
    EXPECT_EQ(s.status.Label(label).Text, "");
  }
  // The running label takes its new colour at the start but keeps its old text, since the refused
  // KOPY writes nothing into it.
  EXPECT_EQ(s.status.Label(kScriptRunningLine).Color, StatusColor::Running);
  EXPECT_EQ(s.status.Label(kScriptRunningLine).Text, "nine");
}

// Virtual mode reports the MD without carrying it out. The rows carry the prefix 仮想 in the result
// text, while the recent list shows the same text without it.
TEST_F(ScriptRunTest, EveryLineGetsTheLabelsAndCommandLinesAnEntry) {
  SetVirtual(true);
  Strings label8, label9;
  // Both vectors are declared before watch and so are destroyed after it, which keeps the
  // references in the callback valid while the subscription object exists.
  auto watch = s.status.Subscribe([&](int label) {
    if (label == kScriptDoneLine) label8.push_back(LabelText(kScriptDoneLine));
    if (label == kScriptRunningLine) label9.push_back(LabelText(kScriptRunningLine));
  });
  RunPass(Lines({"rem note", "", "md s:\\x", "END", "MD S:\\Y"}));

  // The done label runs one line behind: when a line starts, it shows the line before, and nothing
  // for the first. The four lines up to END give four entries, and the MD after END is not
  // reached.
  EXPECT_EQ(label8,
            (Strings{"仮想完了 - ", "仮想完了 - REM NOTE", "仮想完了 - ", "仮想完了 - MD S:\\X"}));
  // The first change of Label9 is the fresh start's colour, with its text unchanged.
  EXPECT_EQ(label9, (Strings{"", "仮想実行中 - REM NOTE", "仮想実行中 - ", "仮想実行中 - MD S:\\X",
                             "仮想実行中 - END"}));
  EXPECT_EQ(Rows(), (Strings{"<MD S:\\X>", "仮想新しいﾌｫﾙﾀﾞｰ S:\\X を作成しました"}));
  EXPECT_EQ(Recent(), (Strings{"<MD S:\\X>", "新しいﾌｫﾙﾀﾞｰ S:\\X を作成しました"}));
  // END is remembered as the previous line although the run stops there and the done label does
  // not get to show it.
  EXPECT_EQ(s.state.PrevLine, "END");
}

TEST_F(ScriptRunTest, PauseOnLine3Of10ResumesWithLine4) {
  Strings lines = {"MD S:\\L1", "REM TWO", "PAUSE"};
  for (int n = 4; n <= 10; ++n) lines.push_back("MD S:\\L" + std::to_string(n));
  Start(lines);

  EXPECT_EQ(s.state.PauseRemaining, 7);
  EXPECT_EQ(s.state.PauseLine, 3);
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_EQ(script_window_hidden, 2);  // the check pass and the paused run pass
  EXPECT_TRUE(fs_::is_directory(SrcPath("L1")));
  EXPECT_FALSE(fs_::exists(SrcPath("L4")));

  // The resume clears nothing: the rows, the recent list, DoneTotal and PrevLine go on.
  s.state.DoneTotal = 3;
  Strings label8;
  auto watch = s.status.Subscribe([&](int label) {
    if (label == kScriptDoneLine) label8.push_back(LabelText(kScriptDoneLine));
  });
  RunPass(lines);

  for (int n = 4; n <= 10; ++n) EXPECT_TRUE(fs_::is_directory(SrcPath("L" + std::to_string(n))));
  // One change for each of the seven resumed lines. The first shows PAUSE, which proves that
  // PrevLine outlived the pause.
  ASSERT_EQ(label8.size(), 7u);
  EXPECT_EQ(label8.front(), "完了 - PAUSE");
  Strings rows = Rows();
  // Eight MD commands ran, L1 before the pause and L4 to L10 after it, with two rows each: the
  // command and its result. REM and PAUSE add no rows, so L4 follows directly at index 2.
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], "<MD S:\\L1>");
  EXPECT_EQ(rows[2], "<MD S:\\L4>");
  // The 3 was planted after the pause; a fresh start would have set it to 0.
  EXPECT_EQ(s.state.DoneTotal, 3);
  EXPECT_EQ(s.state.PauseRemaining, 0);
  EXPECT_TRUE(s.state.ScriptChecked);
}

TEST_F(ScriptRunTest, PauseAsTheLastLineEndsTheRun) {
  RunPass(Lines({"REM", "PAUSE"}));
  EXPECT_EQ(s.state.PauseRemaining, 0);
  EXPECT_EQ(s.state.PauseLine, 2);
  EXPECT_TRUE(s.state.ScriptChecked);
}

TEST_F(ScriptRunTest, CheckPassConsumesAPendingPause) {
  Start(Lines({"MD S:\\A", "PAUSE", "MD S:\\B"}));
  ASSERT_EQ(s.state.PauseRemaining, 1);

  // The user edits the script: line 1 is now wrong, but the check after the edit starts at
  // the pending pause and reads only line 3.
  Strings edited = Lines({"KOPY", "PAUSE", "MD S:\\B"});
  CheckPass(edited);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_EQ(s.state.PauseRemaining, 0);
  EXPECT_FALSE(fs_::exists(SrcPath("B")));
  EXPECT_EQ(Rows().size(), 2u);  // the resumed check cleared nothing

  // The run pass after it is a fresh start from line 1.
  RunPass(edited);
  EXPECT_EQ(BoxTexts(), (Strings{"1行目:　ｺﾏﾝﾄﾞ (KOPY) が違います"}));
  EXPECT_EQ(Rows(), (Strings{"1行目:(KOPYで実行を中止しました"}));
  EXPECT_FALSE(s.state.ScriptChecked);
  EXPECT_FALSE(fs_::exists(SrcPath("B")));
}

TEST_F(ScriptRunTest, ResumedLinesPastAShorterScriptReadAsEmpty) {
  RunPass(Lines({"PAUSE", "MD S:\\A", "MD S:\\B"}));
  ASSERT_EQ(s.state.PauseRemaining, 2);
  RunPass(Lines({"PAUSE"}));
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_FALSE(fs_::exists(SrcPath("A")));
  EXPECT_EQ(LabelText(kScriptRunningLine), "実行中 - ");
  EXPECT_EQ(LabelText(kScriptDoneLine), "完了 - ");
}

TEST_F(ScriptRunTest, StopRowNamesTheLineTheRunStoppedAt) {
  CancelInsideThePass();
  RunPass(Lines({"REM 1", "MD S:\\A", "rem 3", "copy s:\\data d:\\out", "MD S:\\B"}));
  EXPECT_EQ(Rows().back(), "4行目:(COPY S:\\DATA D:\\OUTで実行を中止しました");
  EXPECT_NE(Recent().back(), Rows().back());  // the table only
  EXPECT_TRUE(fs_::is_directory(SrcPath("A")));
  EXPECT_FALSE(fs_::exists(SrcPath("B")));
  EXPECT_FALSE(s.state.ScriptChecked);
  EXPECT_EQ(script_window_hidden, 0);

  // Without this the hook would stay active for the second run. The test does not reset StopFlag
  // itself, so S:\C also shows that the earlier cancel does not carry over.
  host.on_process = nullptr;
  RunPass(Lines({"REM 1", "MD S:\\C", "REM 3", "kopy x", "MD S:\\B"}));
  EXPECT_EQ(Rows().back(), "4行目:(KOPY Xで実行を中止しました");
  EXPECT_TRUE(fs_::is_directory(SrcPath("C")));
  EXPECT_FALSE(fs_::exists(SrcPath("B")));
}

// The check pass does not create S:\X, but it does carry out the CD, which then finds no such
// folder. A script that enters a folder it makes itself is therefore refused unless the folder
// already exists.
TEST_F(ScriptRunTest, MdThenCdOfTheSameFolderFailsTheCheckPass) {
  CheckPass(Lines({"MD S:\\X", "CD S:\\X"}));
  EXPECT_EQ(BoxTexts(), (Strings{"2行目:　ﾊﾟﾗﾒｰﾀ-(S:\\X)が違います"}));
  EXPECT_FALSE(s.state.ScriptChecked);
  EXPECT_EQ(script_window_hidden, 0);
  EXPECT_FALSE(fs_::exists(SrcPath("X")));
}

// The check pass ends in S:\BASE because it carries out the CD, and the run pass begins there. The
// relative MD NEW therefore lands in S:\BASE\NEW even though its line comes before the CD.
TEST_F(ScriptRunTest, RunPassStartsInTheFolderOfTheCheckPassesLastCd) {
  fs_::create_directories(drives.Src() / "BASE");
  Start(Lines({"MD NEW", "CD S:\\BASE"}));
  EXPECT_TRUE(fs_::is_directory(drives.Src() / "BASE" / "NEW"));
}

// The two commands run in order, so B.BAK is copied before DEL removes it from the source.
// DoneTotal adds up over the commands: two files copied and one deleted make 3. The mode of the
// last command stays behind in DeleteStep.
TEST_F(ScriptRunTest, TransferCommandsRunThePassInTheirMode) {
  RunPass(Lines({"COPY S:\\DATA D:\\OUT", "del s:\\data\\*.bak"}));
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "OUT" / "A.TXT"), "alpha");
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "OUT" / "B.BAK"), "beta");
  EXPECT_TRUE(fs_::exists(drives.Src() / "DATA" / "A.TXT"));
  EXPECT_FALSE(fs_::exists(drives.Src() / "DATA" / "B.BAK"));
  EXPECT_EQ(s.state.DoneTotal, 3);
  EXPECT_TRUE(s.state.DeleteStep);
  EXPECT_TRUE(host.boxes.empty());  // a script asks no confirmation
  Strings rows = Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "<COPY S:\\DATA D:\\OUT>");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "<DEL S:\\DATA\\*.BAK>"), rows.end());
  EXPECT_TRUE(s.state.ScriptChecked);
}

// The name goes through the script as CP932 and must reach the same folder that was created under
// its Unicode name. The source is a folder without a mask, so SrcDir is the parameter with a
// backslash added.
TEST_F(ScriptRunTest, MoveWithAJapaneseFolderName) {
  TempDrives::Write(drives.Src() / u8"資料" / u8"メモ.TXT", "memo");
  RunPass(Lines({"MOVE S:\\資料 [D:\\OUT]"}));
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "OUT" / u8"メモ.TXT"), "memo");
  EXPECT_FALSE(fs_::exists(drives.Src() / u8"資料" / u8"メモ.TXT"));
  EXPECT_EQ(s.state.SrcDir, ToCp932("S:\\資料\\"));
  EXPECT_EQ(s.state.DoneTotal, 1);
}

// Parameter 1 of a transfer command: a folder means all its files, anything else is a
// folder part and a name or mask.
struct SourceCase {
  const char* name;
  // Pasted into the command line without brackets, so it must not contain a space, which would
  // split it into two parameters.
  const char* param1;  // UTF-8
  // Ends in a backslash in all the cases, whether or not the parameter had one.
  const char* src_dir;
  const char* src_file;  // empty: the parameter names no file
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.param1; }

class ScriptSourceTest : public ScriptRunTest, public ::testing::WithParamInterface<SourceCase> {
 protected:
  // The base SetUp has to run too, since the table uses its S:\DATA and D:\OUT. The two extra
  // folders are one without files and 表, whose second byte is 0x5C, the same as a backslash.
  void SetUp() override {
    ScriptRunTest::SetUp();
    fs_::create_directories(drives.Src() / "EMPTY");
    TempDrives::Write(drives.Src() / u8"表" / "A.TXT", "x");
  }
};

TEST_P(ScriptSourceTest, SplitsTheSourceIntoFolderAndName) {
  const SourceCase& c = GetParam();
  // In virtual mode the pass leaves the files alone, but SrcDir and SrcFile are still set and can
  // be compared.
  SetVirtual(true);
  // The MD on the second line shows by its row that the script went on after the COPY, even when
  // the source named no file.
  RunPass({ToCp932(std::string("COPY ") + c.param1 + " D:\\OUT"), "MD S:\\NEXT"});

  EXPECT_EQ(sjis::Utf8ForDisplay(s.state.SrcDir), c.src_dir);
  EXPECT_EQ(sjis::Utf8ForDisplay(s.state.SrcFile), c.src_file);
  EXPECT_EQ(s.state.DesDir, "D:\\OUT\\");
  EXPECT_TRUE(s.state.ScriptChecked);  // the script goes on either way
  EXPECT_EQ(Rows().back(), "仮想新しいﾌｫﾙﾀﾞｰ S:\\NEXT を作成しました");
  if (std::string(c.src_file).empty()) {
    std::string text =
        sjis::Utf8ForDisplay(sjis::UpperCase(ToCp932(c.param1))) + " ﾊﾟﾗﾒｰﾀ- 1 が違います";
    // Index 0 is the entry for the command itself, so the message comes second in both lists.
    EXPECT_EQ(Rows().at(1), text);
    EXPECT_EQ(Recent().at(1), text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ScriptSourceTest,
    ::testing::Values(SourceCase{"Folder", "S:\\DATA", "S:\\DATA\\", "*.*"},
                      SourceCase{"FolderWithBackslash", "S:\\DATA\\", "S:\\DATA\\", "*.*"},
                      SourceCase{"Mask", "s:\\data\\*.txt", "S:\\DATA\\", "*.TXT"},
                      SourceCase{"FileName", "S:\\DATA\\a.txt", "S:\\DATA\\", "A.TXT"},
                      SourceCase{"MissingName", "S:\\NONE", "S:\\", "NONE"},
                      SourceCase{"MissingFolder", "S:\\NONE\\", "S:\\NONE\\", ""},
                      SourceCase{"EmptyFolder", "S:\\EMPTY", "S:\\EMPTY\\", "*.*"},
                      SourceCase{"FolderEndingInTrailByte5C", "S:\\表", "S:\\表\\", "*.*"},
                      SourceCase{"DriveOnly", "S:", "S:\\", "*.*"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptRunTest, FolderProbeSeesHiddenEntriesAndFolders) {
  // A drive root has no "." entries: a root that holds only a hidden file, or only a
  // folder, is still a folder to copy from.
  TempDrives::Write(drives.Root() / "hidden-root" / ".PROFILE", "x");
  fs_::create_directories(drives.Root() / "folder-root" / "SUB");
  // These roots are not the fixture's drives, so they get their own backend and session; the host
  // is shared.
  std::unique_ptr<platform::DosFs> roots_backend =
      platform::MakeHostFs({{'H', (drives.Root() / "hidden-root").string()},
                            {'F', (drives.Root() / "folder-root").string()},
                            {'D', drives.Dst().string()}});
  platform::DosFs& roots = *roots_backend;
  Session session(roots, host);
  session.state.ScriptMode = true;
  // With ScriptChecked true, ScriptRun executes the script instead of checking it. The flag stays
  // true after a run that ends well, so setting it once serves both drives.
  session.state.ScriptChecked = true;
  for (const char* drive : {"H:", "F:"}) {
    ScriptRun(session, {std::string("COPY ") + drive + " D:\\OUT"});
    EXPECT_EQ(session.state.SrcDir, std::string(drive) + "\\") << drive;
    EXPECT_EQ(session.state.SrcFile, "*.*") << drive;
  }
}

// A source without a file name is an error of the command, not of the script: the pass label turns
// red and the summary stays blank, but the script carries on. A wrong CD folder, in contrast,
// fails the line.
TEST_F(ScriptRunTest, SourceThatNamesNoFileIsReportedInRed) {
  RunPass(Lines({"COPY S:\\NONE\\ D:\\OUT"}));
  EXPECT_EQ(s.status.Label(kPassLine).Color, StatusColor::Error);
  EXPECT_EQ(LabelText(kPassLine), "S:\\NONE\\ ﾊﾟﾗﾒｰﾀ- 1 が違います");
  EXPECT_EQ(s.status.Label(kSummaryLine).Color, StatusColor::Neutral);
  EXPECT_EQ(LabelText(kSummaryLine), "");
  EXPECT_EQ(Rows(), (Strings{"<COPY S:\\NONE\\ D:\\OUT>", "S:\\NONE\\ ﾊﾟﾗﾒｰﾀ- 1 が違います"}));
  EXPECT_TRUE(s.state.ScriptChecked);
}

// Each transfer word runs the pass in its own mode, over the same folder pair.
struct WordCase {
  const char* line;
  const char* out_a;  // content of D:\OUT\A.TXT afterwards
  bool out_bak;       // D:\OUT\B.BAK copied
  bool out_sub;       // D:\OUT\SUB\C.TXT copied
  bool src_kept;      // S:\DATA\A.TXT still there
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.line; }

class ScriptWordTest : public ScriptRunTest, public ::testing::WithParamInterface<WordCase> {
 protected:
  // Replaces the base SetUp and does not call it, so D:\OUT starts with an old A.TXT. The
  // differing contents tell afterwards whether that file was overwritten, and the source files
  // carry the later date.
  void SetUp() override {
    TempDrives::Write(drives.Src() / "DATA" / "A.TXT", "alpha", kNewStamp);
    TempDrives::Write(drives.Src() / "DATA" / "B.BAK", "beta", kNewStamp);
    TempDrives::Write(drives.Src() / "DATA" / "SUB" / "C.TXT", "gamma", kNewStamp);
    TempDrives::Write(drives.Dst() / "OUT" / "A.TXT", "old", kOldStamp);
  }
  // Both stamps are in seconds since 1970 and fall on 1 January, UTC.
  static constexpr long long kOldStamp = 946684800;   // 2000
  static constexpr long long kNewStamp = 1577836800;  // 2020
};

// SUB\C.TXT must still be in the source after all six words: MOVE and DEL do not go down into
// subfolders, and XCOPY copies from there without removing.
TEST_P(ScriptWordTest, RunsThePassInTheWordsMode) {
  const WordCase& c = GetParam();
  RunPass(Lines({c.line}));
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "OUT" / "A.TXT"), c.out_a);
  EXPECT_EQ(fs_::exists(drives.Dst() / "OUT" / "B.BAK"), c.out_bak);
  EXPECT_EQ(fs_::exists(drives.Dst() / "OUT" / "SUB" / "C.TXT"), c.out_sub);
  EXPECT_EQ(fs_::exists(drives.Src() / "DATA" / "A.TXT"), c.src_kept);
  EXPECT_TRUE(fs_::exists(drives.Src() / "DATA" / "SUB" / "C.TXT"));
}

// A.TXT exists on both sides and B.BAK just in the source, which separates the modes: REPLACE
// takes the first, ADD the second and COPY both. XCOPY also takes the subfolder, MOVE removes what
// it copied, and DEL has no destination and leaves D:\OUT alone.
INSTANTIATE_TEST_SUITE_P(Words, ScriptWordTest,
                         ::testing::Values(WordCase{.line = "REPLACE S:\\DATA D:\\OUT",
                                                    .out_a = "alpha",
                                                    .out_bak = false,
                                                    .out_sub = false,
                                                    .src_kept = true},
                                           WordCase{.line = "ADD S:\\DATA D:\\OUT",
                                                    .out_a = "old",
                                                    .out_bak = true,
                                                    .out_sub = false,
                                                    .src_kept = true},
                                           WordCase{.line = "COPY S:\\DATA D:\\OUT",
                                                    .out_a = "alpha",
                                                    .out_bak = true,
                                                    .out_sub = false,
                                                    .src_kept = true},
                                           WordCase{.line = "XCOPY S:\\DATA D:\\OUT",
                                                    .out_a = "alpha",
                                                    .out_bak = true,
                                                    .out_sub = true,
                                                    .src_kept = true},
                                           WordCase{.line = "MOVE S:\\DATA D:\\OUT",
                                                    .out_a = "alpha",
                                                    .out_bak = true,
                                                    .out_sub = false,
                                                    .src_kept = false},
                                           WordCase{.line = "DEL S:\\DATA",
                                                    .out_a = "old",
                                                    .out_bak = false,
                                                    .out_sub = false,
                                                    .src_kept = false}));

// The hook calls ScriptRun from inside the running COPY. A nested call that got through would
// create S:\INNER, and one that began a fresh start before being refused would wipe the rows and
// the count.
TEST_F(ScriptRunTest, SecondStartInsideARunningScriptIsRefused) {
  int inner_calls = 0;
  host.on_process = [&] {
    ++inner_calls;
    ScriptRun(s, Lines({"MD S:\\INNER"}));
  };
  RunPass(Lines({"COPY S:\\DATA D:\\OUT", "MD S:\\AFTER"}));
  // Without this the test would pass even if the hook had not been called at all.
  EXPECT_GT(inner_calls, 0);
  EXPECT_FALSE(fs_::exists(SrcPath("INNER")));
  EXPECT_TRUE(fs_::is_directory(SrcPath("AFTER")));
  EXPECT_EQ(Rows().front(), "<COPY S:\\DATA D:\\OUT>");
  // A.TXT and B.BAK, counted by the outer script and not reset by the refused calls.
  EXPECT_EQ(s.state.DoneTotal, 2);
  EXPECT_FALSE(s.state.ScriptRunning);
}

// No script is running here, so ScriptRunning is false and the refusal has to come from the
// transfer pass that is under way. The pass is started through SumbraMain with its source,
// destination and mode set by hand.
TEST_F(ScriptRunTest, ScriptIsRefusedWhileAnInteractivePassRuns) {
  s.state.ScriptMode = false;
  s.state.DesUnconfirmed = false;
  s.state.SrcDir = "S:\\DATA\\";
  s.state.SrcFile = "*.*";
  s.state.DesDir = "D:\\OUT\\";
  s.state.CheckDes = false;
  s.state.CopyStep = true;
  // Set so that a ScriptRun that got through would execute the MD; a mere check pass would leave
  // no folder and the test would prove nothing.
  s.state.ScriptChecked = true;
  host.on_process = [&] { ScriptRun(s, Lines({"MD S:\\INNER"})); };
  SumbraMain(s);
  EXPECT_FALSE(fs_::exists(SrcPath("INNER")));
  // The interactive copy must finish its work despite the refused calls made while it runs.
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "OUT" / "B.BAK"), "beta");
  EXPECT_FALSE(s.state.ScriptRunning);
}

}  // namespace
}  // namespace sumbra
