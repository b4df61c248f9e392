// Failed attempts: the repair of system, hidden and read-only bits, the read-only prompt and
// its policy, the failure message, and a move that must not delete what it did not copy.
#include <gtest/gtest.h>

#include "support/cp932_text.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

using platform::kAttrArchive;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

// One scripted conversation for two read-only destinations, A.TXT and B.TXT. The fields count
// different things: prompts covers the read-only questions alone, while answers also holds the Ok
// for a failure box. Cancel therefore has two answers but one prompt.
struct PromptCase {
  const char* label;
  std::deque<BoxAnswer> answers;
  int prompts;                      // read-only prompts shown
  std::vector<std::string> copied;  // the destination files that got the new content
  bool stopped;
  // Follows the last answer given: Yes leaves kPolicyYes set beside kPolicyAsk, a later No takes
  // it off again, and All replaces both with kPolicyAll.
  std::uint8_t policy_after;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// PromptCase. Without it a failing case would be printed as raw bytes instead of its label.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.label; }

// TransferTest already is a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class ReadOnlyPromptTest : public TransferTest, public ::testing::WithParamInterface<PromptCase> {};

// Copies two newer files over read-only destinations and checks four things against the case: the
// boxes in order, the rows, the content of each destination and the state left in st(). Content
// and read-only bit are checked for both files whatever was answered, so a file that was skipped
// or never reached is covered as well.
TEST_P(ReadOnlyPromptTest, AnswersDecideAndTheDestinationEndsReadOnlyAgain) {
  const PromptCase& c = GetParam();
  for (const char* name : {"A.TXT", "B.TXT"}) {
    Src(name, std::string("new ") + name, 2);
    Dst(name, "old");
    ASSERT_TRUE(fs_.FileSetAttr(std::string("D:\\") + name, kAttrReadOnly | kAttrArchive));
  }
  Mode(2);
  host_.answers = c.answers;

  SumbraMain(s_);

  const std::string prompt_a = ToCp932("D:\\A.TXTは読込専用ですコピーしますか");
  std::vector<std::string> expected_boxes;
  if (c.prompts >= 1) expected_boxes.push_back(prompt_a);
  if (c.prompts >= 2) expected_boxes.push_back(ToCp932("D:\\B.TXTは読込専用ですコピーしますか"));
  // The failure box names A.TXT because the one stopping case cancels at the first prompt. B.TXT
  // is then never reached, and this box comes directly after prompt_a.
  if (c.stopped) expected_boxes.push_back(ToCp932("D:\\A.TXTのコピーは失敗しました"));
  EXPECT_EQ(BoxTexts(), expected_boxes);
  // Guards the two reads of boxes[0] below: with an EXPECT the test would go on and index an empty
  // list.
  ASSERT_FALSE(host_.boxes.empty());
  EXPECT_EQ(host_.boxes[0].buttons, BoxButtons::YesNoCancelAll);
  EXPECT_EQ(host_.boxes[0].style, BoxStyle::Confirmation);
  EXPECT_EQ(host_.unexpected_boxes, 0);

  std::vector<std::string> rows;
  for (const std::string& name : c.copied) rows.push_back("S:\\" + name);
  std::vector<std::string> got = Rows();
  // Works for an empty result too: a pass that copied nothing still writes one closing row, so in
  // the No case the list becomes empty and matches an empty copied.
  got.pop_back();  // the summary line
  EXPECT_EQ(got, rows);
  for (const char* name : {"A.TXT", "B.TXT"}) {
    bool copied = std::find(c.copied.begin(), c.copied.end(), name) != c.copied.end();
    EXPECT_EQ(ReadDst(name), copied ? std::string("new ") + name : "old") << name;
    // Whatever happened, the destination keeps its read-only bit.
    EXPECT_EQ(fs_.FileGetAttr(std::string("D:\\") + name) & kAttrReadOnly, kAttrReadOnly) << name;
  }
  EXPECT_EQ(st().StopFlag, c.stopped ? kStop : kGoOn);
  EXPECT_EQ(st().ScriptOk, !c.stopped);
  EXPECT_EQ(st().ReadOnlyPolicy, c.policy_after);
}

// Yes and No each cover one file, which is why two prompts come even after a first Yes. All covers
// the file asked about and those after it: one prompt, two copies. Cancel ends the pass at A.TXT,
// and its second answer, Ok, closes the failure box that follows.
INSTANTIATE_TEST_SUITE_P(Answers, ReadOnlyPromptTest,
                         ::testing::Values(PromptCase{.label = "Yes",
                                                      .answers = {BoxAnswer::Yes, BoxAnswer::Yes},
                                                      .prompts = 2,
                                                      .copied = {"A.TXT", "B.TXT"},
                                                      .stopped = false,
                                                      .policy_after = kPolicyAsk | kPolicyYes},
                                           PromptCase{.label = "No",
                                                      .answers = {BoxAnswer::No, BoxAnswer::No},
                                                      .prompts = 2,
                                                      .copied = {},
                                                      .stopped = false,
                                                      .policy_after = kPolicyAsk},
                                           PromptCase{.label = "YesThenNo",
                                                      .answers = {BoxAnswer::Yes, BoxAnswer::No},
                                                      .prompts = 2,
                                                      .copied = {"A.TXT"},
                                                      .stopped = false,
                                                      .policy_after = kPolicyAsk},
                                           PromptCase{.label = "Cancel",
                                                      .answers = {BoxAnswer::Cancel, BoxAnswer::Ok},
                                                      .prompts = 1,
                                                      .copied = {},
                                                      .stopped = true,
                                                      .policy_after = kPolicyAsk},
                                           PromptCase{.label = "All",
                                                      .answers = {BoxAnswer::All},
                                                      .prompts = 1,
                                                      .copied = {"A.TXT", "B.TXT"},
                                                      .stopped = false,
                                                      .policy_after = kPolicyAll}),
                         [](const auto& info) { return std::string(info.param.label); });

// The policy lives in st(), which both runs share, so the All given in the first pass must also
// spare the second one its question. A single answer is queued for the two runs.
TEST_F(TransferTest, AllLastsForLaterPasses) {
  Src("A.TXT", "new", 2);
  Dst("A.TXT", "old");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\A.TXT", kAttrReadOnly));
  Mode(2);
  host_.answers = {BoxAnswer::All};
  SumbraMain(s_);
  ASSERT_EQ(ReadDst("A.TXT"), "new");

  Src("A.TXT", "newer", 4);
  SumbraMain(s_);
  EXPECT_EQ(ReadDst("A.TXT"), "newer");
  // The box list is not cleared between the runs, so 1 means the prompt of the first pass and none
  // from the second.
  EXPECT_EQ(host_.boxes.size(), 1u);
}

// Hidden and system bits also stand in the way of a replacement, but unlike read-only they are
// lifted and put back without a question. No answer is queued, and the box count must stay 0.
TEST_F(TransferTest, HiddenAndSystemDestinationsAreRepairedWithoutAskingAndKeepTheirBits) {
  Src("H.TXT", "new h", 2);
  Src("S.TXT", "new s", 2);
  Dst("H.TXT", "old h");
  Dst("S.TXT", "old s");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\H.TXT", kAttrHidden | kAttrArchive));
  ASSERT_TRUE(fs_.FileSetAttr("D:\\S.TXT", kAttrSystem | kAttrArchive));
  Mode(2);
  SumbraMain(s_);
  EXPECT_EQ(host_.boxes.size(), 0u);
  EXPECT_EQ(ReadDst("H.TXT"), "new h");
  EXPECT_EQ(ReadDst("S.TXT"), "new s");
  // Compares the whole attribute value rather than one masked bit, so a lost archive bit or an
  // extra bit left by the repair would fail here too.
  EXPECT_EQ(fs_.FileGetAttr("D:\\H.TXT"), kAttrHidden | kAttrArchive);
  EXPECT_EQ(fs_.FileGetAttr("D:\\S.TXT"), kAttrSystem | kAttrArchive);
  EXPECT_EQ(st().DoneTotal, 2);
}

TEST_F(TransferTest, ReadOnlySourceOfADeleteIsAskedAbout) {
  Src("A.TXT", "a");
  // The archive bit is needed beside read-only: the default attribute mask takes files with no
  // bits or with the archive bit, and would leave out a source that is only read-only, so no
  // prompt would come.
  ASSERT_TRUE(fs_.FileSetAttr("S:\\A.TXT", kAttrReadOnly | kAttrArchive));
  Mode(5);
  // Order matters: Ok goes to the delete-all warning that opens a mode 5 pass, Yes to the
  // read-only prompt for A.TXT.
  host_.answers = {BoxAnswer::Ok, BoxAnswer::Yes};
  SumbraMain(s_);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{ToCp932("ﾃﾞｨﾚｸﾄﾘｰ内の指定ﾌｧｲﾙを全部削除します"),
                                                  ToCp932("S:\\A.TXTは読込専用です削除しますか")}));
  EXPECT_FALSE(SrcHas("A.TXT"));
  EXPECT_EQ(st().DoneTotal, 1);
}

// A plain copy learns of the missing folder from its first file, so the message names
// D:\NOWHERE\A.TXT; an add is stopped earlier, by its search of the destination, and names the *.*
// pattern. One box for two source files shows that B.TXT is not tried after the failure.
TEST_F(TransferTest, CopyIntoAMissingFolderStopsWithTheFailureMessage) {
  Src("A.TXT", "a");
  Src("B.TXT", "b");
  st().DesDir = "D:\\NOWHERE\\";
  Mode(2);
  SumbraMain(s_);
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].text, ToCp932("D:\\NOWHERE\\A.TXTのコピーは失敗しました"));
  EXPECT_EQ(host_.boxes[0].buttons, BoxButtons::Ok);
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("コピーしたファイルはありません")});
  EXPECT_EQ(st().StopFlag, kStop);
  EXPECT_FALSE(st().ScriptOk);
}

TEST_F(TransferTest, MoveWhoseFirstCopyFailsDeletesNothingAndTheNextMoveWorks) {
  Src("A.TXT", "a");
  Src("B.TXT", "b");
  st().DesDir = "D:\\NOWHERE\\";
  Mode(4);
  SumbraMain(s_);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{ToCp932("D:\\NOWHERE\\A.TXTの移動は失敗しました")});
  EXPECT_TRUE(SrcHas("A.TXT"));
  EXPECT_TRUE(SrcHas("B.TXT"));
  EXPECT_FALSE(st().DeleteStep);
  EXPECT_EQ(st().DoneTotal, 0);

  // Nothing but DesDir is changed before the second run. The stop and the failed copy of the first
  // run must therefore not carry over, or these files would stay where they are.
  st().DesDir = "D:\\";
  SumbraMain(s_);
  EXPECT_FALSE(SrcHas("A.TXT"));
  EXPECT_FALSE(SrcHas("B.TXT"));
  EXPECT_EQ(ReadDst("A.TXT"), "a");
  EXPECT_EQ(ReadDst("B.TXT"), "b");
  EXPECT_EQ(st().DoneTotal, 2);
  EXPECT_FALSE(st().DeleteStep);
}

// No skips one file and lets the pass go on, so the deletes of a move must be tied to the files
// really copied, not to all those selected.
TEST_F(TransferTest, MoveKeepsTheSourceWhoseCopyWasDeclined) {
  // The destination of A.TXT is read-only and the user says No: A.TXT was not copied, so its
  // source is its only copy and must stay. B.TXT moves as usual.
  Src("A.TXT", "the only copy");
  Src("B.TXT", "b");
  Dst("A.TXT", "old");
  ASSERT_TRUE(fs_.FileSetAttr("D:\\A.TXT", kAttrReadOnly));
  Mode(4);
  host_.answers = {BoxAnswer::No};
  SumbraMain(s_);
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "A.TXT"), "the only copy");
  EXPECT_EQ(ReadDst("A.TXT"), "old");
  EXPECT_FALSE(SrcHas("B.TXT"));
  EXPECT_EQ(ReadDst("B.TXT"), "b");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"S:\\B.TXT", ToCp932("1 個 1 ﾊﾞｲﾄのファイルを") +
                                                               ToCp932("移動しました")}));
  EXPECT_FALSE(st().DeleteStep);
}

// A move whose source is read-only: the copy pass goes through, the delete pass fails on the
// source and asks about it. The row and the count come only when the delete is done.
struct MoveSourceCase {
  // Two flags are needed because No is neither: the source stays, yet the pass is not stopped.
  const char* label;
  BoxAnswer answer;
  bool moved;
  bool stopped;
};

void PrintTo(const MoveSourceCase& c, std::ostream* os) { *os << c.label; }

class MoveReadOnlySourceTest : public TransferTest,
                               public ::testing::WithParamInterface<MoveSourceCase> {};

// The destination is new, so the copy raises no question and the only prompt concerns S:\A.TXT,
// worded as a move. After No or Cancel the file exists on both drives: the finished copy is not
// taken back, but without the delete it earns no row and no count.
TEST_P(MoveReadOnlySourceTest, DeletePassAsksAboutTheSourceAndRecordsOnlyAfterTheDelete) {
  const MoveSourceCase& c = GetParam();
  Src("A.TXT", "a");
  // Archive is set as well so that the attribute mask selects the file; read-only alone would
  // leave the move with nothing to do.
  ASSERT_TRUE(fs_.FileSetAttr("S:\\A.TXT", kAttrReadOnly | kAttrArchive));
  Mode(4);
  // The Ok is used only after Cancel, for the failure box; after Yes or No it stays in the queue.
  host_.answers = {c.answer, BoxAnswer::Ok};

  SumbraMain(s_);

  std::vector<std::string> boxes{ToCp932("S:\\A.TXTは読込専用です移動しますか")};
  if (c.stopped) boxes.push_back(ToCp932("S:\\A.TXTの移動は失敗しました"));
  EXPECT_EQ(BoxTexts(), boxes);
  EXPECT_EQ(SrcHas("A.TXT"), !c.moved);
  EXPECT_EQ(ReadDst("A.TXT"), "a");  // the copy pass went through in every case
  std::vector<std::string> rows;
  if (c.moved) rows.push_back("S:\\A.TXT");
  rows.push_back(c.moved ? ToCp932("1 個 1 ﾊﾞｲﾄのファイルを") + ToCp932("移動しました")
                         : ToCp932("移動したファイルはありません"));
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(st().DoneTotal, c.moved ? 1 : 0);
  EXPECT_EQ(st().StopFlag, c.stopped ? kStop : kGoOn);
  EXPECT_FALSE(st().DeleteStep);
  if (!c.moved) {
    // A source that stays keeps its read-only bit.
    EXPECT_EQ(fs_.FileGetAttr("S:\\A.TXT") & kAttrReadOnly, kAttrReadOnly);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, MoveReadOnlySourceTest,
                         ::testing::Values(MoveSourceCase{"Yes", BoxAnswer::Yes, true, false},
                                           MoveSourceCase{"No", BoxAnswer::No, false, false},
                                           MoveSourceCase{"Cancel", BoxAnswer::Cancel, false,
                                                          true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A read-only file the user chose to leave (No at the prompt) is an entry the run did not
// bring to its place: it is counted and named once, while the files beside it go on as
// usual; Cancel is a stop, not a file left out, and Yes leaves nothing out.
struct DeclineCase {
  // The drive letter in read_only decides which side is protected: D: makes the replacement fail,
  // S: the delete. left_out is compared with the LeftOut counter and also decides whether a notice
  // is expected.
  const char* label;
  int mode;
  const char* read_only;  // the prompt's target, the one file made read-only
  BoxAnswer answer;
  int left_out;
  std::vector<std::string> rows;  // file rows, in order
};

void PrintTo(const DeclineCase& c, std::ostream* os) { *os << c.label; }

class DeclinedReadOnlyTest : public TransferTest,
                             public ::testing::WithParamInterface<DeclineCase> {};

// Each source holds its own name as content, and B.TXT alone has an older destination. The
// declined file is thus always the middle one, with A.TXT before it and C.TXT after it to show
// whether the pass went on. Mode 5 needs no destination.
TEST_P(DeclinedReadOnlyTest, IsCountedAndNamedOnceAsLeftOut) {
  const DeclineCase& c = GetParam();
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Src(name, name, 2);
  if (c.mode != 5) Dst("B.TXT", "old");
  ASSERT_TRUE(fs_.FileSetAttr(c.read_only, kAttrReadOnly | kAttrArchive));
  Mode(c.mode);
  st().ScriptMode = true;  // no confirmations: the prompt is the only question
  host_.answers = {c.answer, BoxAnswer::Ok};

  SumbraMain(s_);

  std::vector<std::string> notices;
  // The decline is reported through host_.notices, apart from the boxes, and the path in it is the
  // prompt's target, which may lie on either drive.
  if (c.left_out == 1) notices.push_back(ToCp932("読込専用のため残しました: ") + c.read_only);
  EXPECT_EQ(host_.notices, notices);
  EXPECT_EQ(st().LeftOut, c.left_out);
  std::vector<std::string> rows = Rows();
  rows.pop_back();  // the summary line
  EXPECT_EQ(rows, c.rows);
  // The file declined is where it was, read-only as before.
  EXPECT_EQ(fs_.FileGetAttr(c.read_only) & kAttrReadOnly, kAttrReadOnly);
  // Holds whichever side was read-only: a declined replacement must not lead to the delete of its
  // source, and a declined or cancelled delete leaves the source itself.
  if (c.answer != BoxAnswer::Yes) {
    EXPECT_TRUE(SrcHas("B.TXT"));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclinedReadOnlyTest,
                         ::testing::Values(DeclineCase{.label = "CopyOntoAReadOnlyDestination",
                                                       .mode = 2,
                                                       .read_only = "D:\\B.TXT",
                                                       .answer = BoxAnswer::No,
                                                       .left_out = 1,
                                                       .rows = {"S:\\A.TXT", "S:\\C.TXT"}},
                                           DeclineCase{.label = "UpdateOfAReadOnlyDestination",
                                                       .mode = 0,
                                                       .read_only = "D:\\B.TXT",
                                                       .answer = BoxAnswer::No,
                                                       .left_out = 1,
                                                       .rows = {}},
                                           DeclineCase{.label = "MoveOntoAReadOnlyDestination",
                                                       .mode = 4,
                                                       .read_only = "D:\\B.TXT",
                                                       .answer = BoxAnswer::No,
                                                       .left_out = 1,
                                                       .rows = {"S:\\A.TXT", "S:\\C.TXT"}},
                                           DeclineCase{.label = "MoveOfAReadOnlySource",
                                                       .mode = 4,
                                                       .read_only = "S:\\B.TXT",
                                                       .answer = BoxAnswer::No,
                                                       .left_out = 1,
                                                       .rows = {"S:\\A.TXT", "S:\\C.TXT"}},
                                           DeclineCase{.label = "DeleteOfAReadOnlyFile",
                                                       .mode = 5,
                                                       .read_only = "S:\\B.TXT",
                                                       .answer = BoxAnswer::No,
                                                       .left_out = 1,
                                                       .rows = {"S:\\A.TXT", "S:\\C.TXT"}},
                                           DeclineCase{.label = "CancelIsAStop",
                                                       .mode = 5,
                                                       .read_only = "S:\\B.TXT",
                                                       .answer = BoxAnswer::Cancel,
                                                       .left_out = 0,
                                                       .rows = {"S:\\A.TXT"}},
                                           DeclineCase{
                                               .label = "YesLeavesNothingOut",
                                               .mode = 2,
                                               .read_only = "D:\\B.TXT",
                                               .answer = BoxAnswer::Yes,
                                               .left_out = 0,
                                               .rows = {"S:\\A.TXT", "S:\\B.TXT", "S:\\C.TXT"}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TransferTest, MoveOntoItselfFailsAndKeepsTheFile) {
  // The destination is the source folder itself: the copy is refused, so the delete pass
  // must never come.
  Src("A.TXT", "only copy");
  // Makes S:\A.TXT both ends of the copy; a copy wrongly taken as done would let the delete remove
  // the only file.
  st().DesDir = "S:\\";
  Mode(4);
  SumbraMain(s_);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ToCp932("S:\\A.TXTの移動は失敗しました")});
  EXPECT_EQ(TempDrives::Read(drives_.Src() / "A.TXT"), "only copy");
  EXPECT_EQ(st().DoneTotal, 0);
}

// Folder and name are each short enough, but together they are not: 3 for the drive, 200, a
// separator and 70 make 274 characters.
TEST_F(TransferTest, PathsOverTheLimitFailWholeAndAreNeverCut) {
  const std::string folder(200, 'F');
  const std::string name(70, 'N');
  Src(folder + "/" + name, "long");
  std::filesystem::create_directories(TempDrives::Long(drives_.Dst() / folder));
  st().SrcDir = "S:\\" + folder + "\\";
  st().DesDir = "D:\\" + folder + "\\";
  Mode(2);
  SumbraMain(s_);
  const std::string destination = st().DesDir + name;
  // Keeps the test honest: should the limit ever be raised above this length, it fails here
  // instead of checking an ordinary copy.
  ASSERT_GT(destination.size(), platform::kMaxPath);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{destination + ToCp932("のコピーは失敗しました")});
  EXPECT_EQ(st().StopFlag, kStop);
  // An empty folder shows that no file was created under a shortened name.
  EXPECT_TRUE(TempDrives::IsEmptyFolder(drives_.Dst() / folder));
}

// The pattern for the B folder has 3 + 120 + 1 + 120 + 4 = 248 characters; one level down, the
// separator and the 20 of C make it 269.
TEST_F(TransferTest, SubfolderTooDeepToSearchStopsWithTheFailureMessage) {
  // S:\A..\B.. is still searchable; below it the pattern passes the limit. Its files must
  // not be skipped in silence while the summary claims the copy: the scan of the tree finds
  // it first and stops the pass before any file is copied.
  const std::string a(120, 'A');
  const std::string b(120, 'B');
  const std::string c(20, 'C');
  Src(a + "/" + b + "/F.TXT", "f");
  Src(a + "/" + b + "/" + c + "/G.TXT", "g");
  Mode(3);
  host_.answers = {BoxAnswer::Ok};
  SumbraMain(s_);
  const std::string pattern = "S:\\" + a + "\\" + b + "\\" + c + "\\*.*";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{pattern + ToCp932("のコピーは失敗しました")});
  EXPECT_EQ(Rows(), std::vector<std::string>{ToCp932("コピーしたファイルはありません")});
  // Not even the top folder may appear, although mode 3 creates folders and the path of F.TXT, at
  // 250 characters, is shorter than the pattern that fails.
  EXPECT_FALSE(DstHas(a));
  EXPECT_EQ(st().StopFlag, kStop);
  EXPECT_FALSE(st().ScriptOk);
}

}  // namespace
}  // namespace sumbra::testing
