// Run control inside the transfer pass: the two confirmations, running status, Cancel, the
// refusal of a second pass from inside the first, recording and progress inside one file.
#include <gtest/gtest.h>

#include "results/result_log.h"
#include "support/cp932_text.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

// The tests drive SumbraMain through a host that answers its boxes from a queue and calls
// on_process at each message turn. Whatever must happen during a pass, such as reading a label,
// setting StopFlag or starting a second pass, is done from that hook. The results are read
// afterwards from the rows, status labels, counters and the temporary drives. Most tests use the
// shared fixture, while the large file test builds its own session. Texts are written here as
// ordinary literals and pass through ToCp932 before they are compared with what the program shows.
const char* const kReconfirm = "書込ﾄﾞﾗｲﾌﾞ･ﾃﾞｨﾚｸﾄﾘｰの再確認";
const char* const kDeleteAll = "ﾃﾞｨﾚｸﾄﾘｰ内の指定ﾌｧｲﾙを全部削除します";

// One row of the confirmation table: the state before the pass, the answers queued for its boxes,
// the box texts expected in order, and whether the pass gets beyond the questions.
struct ConfirmCase {
  const char* label;
  int mode;
  bool unconfirmed, virtual_mode, script, file_selected;
  const char* mask;
  std::deque<BoxAnswer> answers;
  std::vector<const char*> boxes;
  bool ran;
};

// Found by GoogleTest through argument lookup, so a failing case is printed by its label instead
// of as raw bytes.
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.label; }

class ConfirmTest : public TransferTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmTest, AsksOnlyWhereItMustAndACancelChangesNothing) {
  const ConfirmCase& c = GetParam();
  Src("A.TXT", "a", 2);
  Mode(c.mode);
  if (c.virtual_mode) Virtual();
  st().DesUnconfirmed = c.unconfirmed;
  st().ScriptMode = c.script;
  st().FileSelected = c.file_selected;
  // The host mask stays "*.*" in the selected file case, so only the selection can account for the
  // missing delete warning.
  if (c.file_selected) st().SrcFile = "A.TXT";
  host_.mask = c.mask;
  host_.answers = c.answers;
  // A marker text: the pass overwrites this label once it starts, so finding "before" afterwards
  // proves that it ended at a question.
  s_.status.Set(kPassLine, StatusColor::Neutral, "before");
  // Taken after all the setup, so any difference later comes from the pass. The image holds times
  // and attributes as well as content, so even a touched file would show.
  auto before = DiskImage();

  SumbraMain(s_);

  std::vector<std::string> expected;
  for (const char* text : c.boxes) expected.push_back(ToCp932(text));
  EXPECT_EQ(BoxTexts(), expected);
  for (const ShownBox& box : host_.boxes) EXPECT_EQ(box.buttons, BoxButtons::OkCancel);
  EXPECT_EQ(host_.unexpected_boxes, 0);
  if (c.ran) {
    // Every case that runs handles just A.TXT, in the copy and the delete modes, real or virtual,
    // so the count is 1 throughout.
    EXPECT_EQ(st().DoneTotal, 1);
    EXPECT_EQ(Label(kPassLine).Color, StatusColor::Done);
  } else {
    EXPECT_EQ(st().StopFlag, kStop);
    EXPECT_EQ(Label(kPassLine).Text, "before");
    // Row 1 is the first row to be written, so this value means that not even a summary was added.
    EXPECT_EQ(st().ResultRow, 1);
    EXPECT_EQ(DiskImage(), before);
  }
  // Only an answer to the re-confirmation confirms the destination.
  bool confirmed = !c.boxes.empty() && std::string(c.boxes[0]) == kReconfirm &&
                   c.answers.front() != BoxAnswer::Cancel;
  // For ReconfirmOk the first box is the re-confirmation and its answer is Ok, so confirmed is
  // true and the flag must be cleared. For NoReconfirmInVirtual the box list is empty, so the flag
  // must stay set. The empty check comes first because front() on an empty queue is undefined, and
  // the std::string makes the comparison one of text and not of pointers.
  EXPECT_EQ(st().DesUnconfirmed, c.unconfirmed && !confirmed);
}

// The cases fix two separate rules. The re-confirmation needs an unconfirmed destination and a
// real run outside a script. The delete warning needs mode 5, the mask "*.*", no selected file and
// no script, and a virtual run does not suppress it. When both apply the re-confirmation comes
// first, and cancelling it ends the pass before the second box.
INSTANTIATE_TEST_SUITE_P(Cases, ConfirmTest,
                         ::testing::Values(ConfirmCase{.label = "ReconfirmOk",
                                                       .mode = 2,
                                                       .unconfirmed = true,
                                                       .virtual_mode = false,
                                                       .script = false,
                                                       .file_selected = false,
                                                       .mask = "*.*",
                                                       .answers = {BoxAnswer::Ok},
                                                       .boxes = {kReconfirm},
                                                       .ran = true},
                                           ConfirmCase{
                                               .label = "ReconfirmCancelSkipsTheDeleteWarning",
                                               .mode = 5,
                                               .unconfirmed = true,
                                               .virtual_mode = false,
                                               .script = false,
                                               .file_selected = false,
                                               .mask = "*.*",
                                               .answers = {BoxAnswer::Cancel},
                                               .boxes = {kReconfirm},
                                               .ran = false},
                                           ConfirmCase{.label = "NoReconfirmInVirtual",
                                                       .mode = 2,
                                                       .unconfirmed = true,
                                                       .virtual_mode = true,
                                                       .script = false,
                                                       .file_selected = false,
                                                       .mask = "*.*",
                                                       .answers = {},
                                                       .boxes = {},
                                                       .ran = true},
                                           ConfirmCase{.label = "NothingAskedInAScript",
                                                       .mode = 5,
                                                       .unconfirmed = true,
                                                       .virtual_mode = false,
                                                       .script = true,
                                                       .file_selected = false,
                                                       .mask = "*.*",
                                                       .answers = {},
                                                       .boxes = {},
                                                       .ran = true},
                                           ConfirmCase{.label = "DeleteAllOk",
                                                       .mode = 5,
                                                       .unconfirmed = false,
                                                       .virtual_mode = false,
                                                       .script = false,
                                                       .file_selected = false,
                                                       .mask = "*.*",
                                                       .answers = {BoxAnswer::Ok},
                                                       .boxes = {kDeleteAll},
                                                       .ran = true},
                                           ConfirmCase{.label = "DeleteAllCancel",
                                                       .mode = 5,
                                                       .unconfirmed = false,
                                                       .virtual_mode = false,
                                                       .script = false,
                                                       .file_selected = false,
                                                       .mask = "*.*",
                                                       .answers = {BoxAnswer::Cancel},
                                                       .boxes = {kDeleteAll},
                                                       .ran = false},
                                           ConfirmCase{.label = "DeleteAllAlsoVirtual",
                                                       .mode = 5,
                                                       .unconfirmed = false,
                                                       .virtual_mode = true,
                                                       .script = false,
                                                       .file_selected = false,
                                                       .mask = "*.*",
                                                       .answers = {BoxAnswer::Ok},
                                                       .boxes = {kDeleteAll},
                                                       .ran = true},
                                           ConfirmCase{.label = "BothInARow",
                                                       .mode = 5,
                                                       .unconfirmed = true,
                                                       .virtual_mode = false,
                                                       .script = false,
                                                       .file_selected = false,
                                                       .mask = "*.*",
                                                       .answers = {BoxAnswer::Ok, BoxAnswer::Ok},
                                                       .boxes = {kReconfirm, kDeleteAll},
                                                       .ran = true},
                                           ConfirmCase{.label = "NoWarningForASelectedFile",
                                                       .mode = 5,
                                                       .unconfirmed = false,
                                                       .virtual_mode = false,
                                                       .script = false,
                                                       .file_selected = true,
                                                       .mask = "*.*",
                                                       .answers = {},
                                                       .boxes = {},
                                                       .ran = true},
                                           ConfirmCase{.label = "NoWarningForAnotherMask",
                                                       .mode = 5,
                                                       .unconfirmed = false,
                                                       .virtual_mode = false,
                                                       .script = false,
                                                       .file_selected = false,
                                                       .mask = "*.TXT",
                                                       .answers = {},
                                                       .boxes = {},
                                                       .ran = true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The labels are sampled inside the message turn because the pass replaces them before it returns.
// One file gives one turn, and each turn records two labels, hence two entries.
TEST_F(TransferTest, ShowsRunningStatusAndThePatternWhileItRuns) {
  Src("A.TXT", "a");
  Mode(2);
  Virtual();
  std::vector<std::pair<StatusColor, std::string>> seen;
  host_.on_process = [&] {
    seen.push_back({Label(kPassLine).Color, Label(kPassLine).Text});
    seen.push_back({Label(kSummaryLine).Color, Label(kSummaryLine).Text});
  };
  // The old text must be gone by the first turn, which shows that the pass clears the summary at
  // its start and not only when it writes a new one.
  s_.status.Set(kSummaryLine, StatusColor::Done, "left over");
  SumbraMain(s_);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(StatusColor::Running, ToCp932("実行中 - S:\\*.*")));
  EXPECT_EQ(seen[1], std::make_pair(StatusColor::Neutral, std::string()));
}

TEST_F(TransferTest, RunningStatusNamesTheOperation) {
  Mode(4);
  Virtual();
  std::vector<std::string> label6;
  // A subscription records each change of the label, while a turn hook would see only the text
  // standing at that moment. The returned object must be kept in a variable, since the
  // subscription ends when it is destroyed.
  auto watch = s_.status.Subscribe([&](int label) {
    if (label == kPassLine) label6.push_back(Label(kPassLine).Text);
  });
  SumbraMain(s_);
  ASSERT_FALSE(label6.empty());
  // The first change is the one that matters, because later texts of the same label replace it.
  // The word for a virtual run comes from the prefix that Virtual() sets.
  EXPECT_EQ(label6[0], ToCp932("- 仮想移動実行中 -"));
  EXPECT_EQ(Label(kPassLine).Color, StatusColor::Done);
}

// The stop arrives in the turn before D.TXT is copied, so the three files already done keep their
// rows and the summary counts only them: 3 files of 2 bytes make 6.
TEST_F(TransferTest, CancelAfterTheThirdFileStopsWithItsSummary) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"}) Src(name, "12");
  Mode(2);
  // The message turn of the fourth entry is the first one after three files were done.
  host_.on_process = [&] {
    if (host_.process_calls == 4) st().StopFlag = kStop;
  };
  SumbraMain(s_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "S:\\A.TXT", "S:\\B.TXT", "S:\\C.TXT",
                        ToCp932("3 個 6 ﾊﾞｲﾄのファイルを") + ToCp932("コピーしました")}));
  EXPECT_TRUE(DstHas("C.TXT"));
  EXPECT_FALSE(DstHas("D.TXT"));
  EXPECT_FALSE(DstHas("E.TXT"));
  EXPECT_EQ(host_.boxes.size(), 0u);
  EXPECT_EQ(st().DoneTotal, 3);
  EXPECT_FALSE(st().ScriptOk);
}

// The flag is set in every turn, so the first one already stops the pass. Neither the file in the
// top folder nor the folder SUB1 may appear in the destination.
TEST_F(TransferTest, CancelStopsTheFolderLoopOfASubfolderCopy) {
  Src("A.TXT", "a");
  Src("SUB1/B.TXT", "b");
  Src("SUB2/C.TXT", "c");
  Mode(3);
  host_.on_process = [&] { st().StopFlag = kStop; };
  SumbraMain(s_);
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("コピーしたファイルはありません")});
  EXPECT_FALSE(DstHas("A.TXT"));
  EXPECT_FALSE(DstHas("SUB1"));
}

// Virtual mode leaves both drives as they were, so the second pass meets the same ten files as the
// first.
TEST_F(TransferTest, TenFilesLeaveSevenRecentLinesAndElevenRows) {
  for (char c = 'A'; c <= 'J'; ++c) Src(std::string(1, c) + ".TXT", "x");
  Mode(2);
  Virtual();
  SumbraMain(s_);
  // ResultRow is the next free row: ten files fill rows 1 to 10, the summary takes row 11, and 12
  // is left.
  EXPECT_EQ(st().ResultRow, 12);
  // The recent list keeps the last seven lines, so A, B and C have dropped out. The summary is not
  // among them.
  EXPECT_EQ(s_.recent.Lines(),
            (std::vector<std::string>{"S:\\D.TXT", "S:\\E.TXT", "S:\\F.TXT", "S:\\G.TXT",
                                      "S:\\H.TXT", "S:\\I.TXT", "S:\\J.TXT"}));
  // A second pass of the same Start adds to the count and writes behind the first rows.
  SumbraMain(s_);
  // The second pass starts at row 12, fills rows 12 to 21 with files and row 22 with its summary,
  // which leaves 23.
  EXPECT_EQ(st().ResultRow, 23);
  EXPECT_EQ(st().DoneTotal, 20);
  EXPECT_EQ(s_.results.Cell(kNameColumn, 12), "S:\\A.TXT");
}

// The hook calls SumbraMain while the outer call is still on the stack, as a click handled during
// a message turn would.
TEST_F(TransferTest, ASecondPassFromInsideTheFirstIsRefused) {
  Src("A.TXT", "a");
  Src("B.TXT", "b");
  Mode(2);
  bool running_inside = false;
  // Cancel is clicked, then Start: the refused Start must neither run nor reset the stop.
  host_.on_process = [&] {
    // Read before the nested call, so it shows the flag as the outer pass set it.
    running_inside = st().PassRunning;
    st().StopFlag = kStop;
    SumbraMain(s_);
  };
  SumbraMain(s_);
  EXPECT_TRUE(running_inside);
  EXPECT_FALSE(st().PassRunning);
  // A nested pass that ran would take turns of its own, and a reset stop would let the outer pass
  // go on to B.TXT. Either would raise this count above 1.
  EXPECT_EQ(host_.process_calls, 1);
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("コピーしたファイルはありません")});
  EXPECT_FALSE(DstHas("A.TXT"));

  // Once the pass is over, the next Start runs.
  host_.on_process = nullptr;
  // StopFlag still holds the stop from the first pass, so the two copies also show that a new pass
  // clears it.
  SumbraMain(s_);
  EXPECT_TRUE(DstHas("A.TXT"));
  EXPECT_TRUE(DstHas("B.TXT"));
}

TEST(TransferProgress, LargeFileReportsProgressAndCancelStopsAfterIt) {
  // Locals are destroyed in reverse order, so the session goes first, then the host and the
  // backend it was built on, and the temporary drives last.
  TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *fs_backend;
  TestHost host;
  Session s(fs, host);
  // 64 << 20 is 67108864 bytes, which is many chunks, so message turns and progress reports come
  // up inside the copy.
  const std::string big(64 << 20, 'z');
  TempDrives::Write(drives.Src() / "A.BIN", big);
  TempDrives::Write(drives.Src() / "B.BIN", "small");
  s.state.SrcDir = "S:\\";
  s.state.DesDir = "D:\\";
  s.state.SrcFile = "*.*";
  s.state.VirtualPrefix.clear();
  // The mode is chosen first and the two flags are set after it, so whatever ModeChoice does to
  // them does not last into the pass.
  ModeChoice(s, 2);
  s.state.VirtualMode = false;
  s.state.DesUnconfirmed = false;
  s.state.Jobs = 1;  // copied on the pass's thread, which reports between chunks
  // The first message turn is A.BIN's own; any later one comes from inside its copy.
  host.on_process = [&] {
    // StopFlag alone lets the file in hand finish. Giving up a file halfway also needs
    // AbandonFile, which stays unset here.
    if (host.process_calls == 2) s.state.StopFlag = kStop;
  };
  SumbraMain(s);
  // The first chunk always reports: nothing was reported before it in this pass.
  ASSERT_GT(host.progress.size(), 1u) << "a large copy reports progress between chunks";
  EXPECT_TRUE(host.progress.front().InFile());
  // The report carries the size of the whole file, not of the chunk just copied.
  EXPECT_EQ(host.progress.front().file_size, big.size());
  // The pass's last word: the file done, no file in hand.
  EXPECT_EQ(host.progress.back().files_done, 1);
  // Equal to the size of A.BIN alone, so nothing of B.BIN was counted.
  EXPECT_EQ(host.progress.back().bytes_done, big.size());
  EXPECT_FALSE(host.progress.back().InFile());
  // The number of turns inside the copy is not fixed, so only the lower bound is checked. Two
  // turns are enough to prove that the hook did set the stop.
  EXPECT_GE(host.process_calls, 2);
  // The file in hand is finished whole, nothing after it is started.
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.BIN"), big);
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "B.BIN"));
  EXPECT_EQ(s.state.DoneTotal, 1);
  EXPECT_EQ(host.boxes.size(), 0u);
}

}  // namespace
}  // namespace sumbra::testing
