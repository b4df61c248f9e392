// Names equal but for case: a DOS path reaches one of them only, so a pass must act on the
// entry its search found and never write one destination file twice. Whatever the mode, no
// content may end up gone from both the source and the destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/script_fixture.h"
#include "core/transfer_fixture.h"
#include "support/cp932_text.h"

namespace sumbra::testing {
namespace {

const std::string kLower(100000, 'l');  // a.txt
const std::string kUpper(200000, 'U');  // A.TXT

// Which of the test's contents a host file holds, so a failure reads as a word.
std::string Holds(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return "nothing";
  std::string content = TempDrives::Read(path);
  if (content == kLower) return "lower";
  if (content == kUpper) return "upper";
  return content.size() < 40 ? content : "something else";
}

struct TwinModeCase {
  const char* label;
  int mode;
  bool old_destination;           // D:\A.TXT exists, older than both sources
  std::vector<std::string> rows;  // file rows, before the summary
  int left_out;
  bool upper_stays_in_source;
  bool lower_stays_in_source;
  std::string destination;  // what D:\A.TXT holds afterwards, as Holds tells it
};

class TwinModeTest : public TransferTest, public ::testing::WithParamInterface<TwinModeCase> {};

TEST_P(TwinModeTest, NoContentIsLostAndTheSecondTwinIsLeftOut) {
  const TwinModeCase& c = GetParam();
  Src("a.txt", kLower, 10);
  Src("A.TXT", kUpper, 20);
  if (c.old_destination) Dst("A.TXT", "old", -100);
  st().ScriptMode = true;  // as a script line runs it: no delete-all warning
  Mode(c.mode);
  SumbraMain(s_);

  std::vector<std::string> rows = Rows();
  ASSERT_FALSE(rows.empty());
  rows.pop_back();  // the summary
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(st().LeftOut, c.left_out);
  EXPECT_EQ(st().StopFlag, kGoOn);
  EXPECT_EQ(host_.boxes.size(), 0u);
  EXPECT_EQ(SrcHas("A.TXT"), c.upper_stays_in_source);
  EXPECT_EQ(SrcHas("a.txt"), c.lower_stays_in_source);
  EXPECT_EQ(Holds(drives_.Src() / "A.TXT"), c.upper_stays_in_source ? "upper" : "nothing");
  EXPECT_EQ(Holds(drives_.Src() / "a.txt"), c.lower_stays_in_source ? "lower" : "nothing");
  EXPECT_EQ(Holds(drives_.Dst() / "A.TXT"), c.destination);
  EXPECT_FALSE(DstHas("a.txt"));

  // The notice names the twin left out and the one that went first.
  if (c.left_out > 0) {
    std::string all;
    for (const std::string& notice : host_.notices) all += notice + "\n";
    EXPECT_NE(all.find(ToCp932("残します: S:\\a.txt")), std::string::npos) << all;
    EXPECT_NE(all.find("S:\\A.TXT"), std::string::npos) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TwinModeTest,
    ::testing::Values(
        // The upper-case spelling sorts first: it is the one done.
        TwinModeCase{.label = "Replace",
                     .mode = 0,
                     .old_destination = true,
                     .rows = {"S:\\A.TXT"},
                     .left_out = 1,
                     .upper_stays_in_source = true,
                     .lower_stays_in_source = true,
                     .destination = "upper"},
        TwinModeCase{.label = "Add",
                     .mode = 1,
                     .old_destination = false,
                     .rows = {"S:\\A.TXT"},
                     .left_out = 1,
                     .upper_stays_in_source = true,
                     .lower_stays_in_source = true,
                     .destination = "upper"},
        TwinModeCase{.label = "Copy",
                     .mode = 2,
                     .old_destination = false,
                     .rows = {"S:\\A.TXT"},
                     .left_out = 1,
                     .upper_stays_in_source = true,
                     .lower_stays_in_source = true,
                     .destination = "upper"},
        TwinModeCase{.label = "CopyWithSubfolders",
                     .mode = 3,
                     .old_destination = false,
                     .rows = {"S:\\A.TXT"},
                     .left_out = 1,
                     .upper_stays_in_source = true,
                     .lower_stays_in_source = true,
                     .destination = "upper"},
        // A move deletes only the source it copied; the twin left out stays in place.
        TwinModeCase{.label = "Move",
                     .mode = 4,
                     .old_destination = false,
                     .rows = {"S:\\A.TXT"},
                     .left_out = 1,
                     .upper_stays_in_source = false,
                     .lower_stays_in_source = true,
                     .destination = "upper"},
        // A delete writes no destination: each twin is deleted by its own name.
        TwinModeCase{.label = "Delete",
                     .mode = 5,
                     .old_destination = false,
                     .rows = {"S:\\A.TXT", "S:\\A.TXT"},
                     .left_out = 0,
                     .upper_stays_in_source = false,
                     .lower_stays_in_source = false,
                     .destination = "nothing"}),
    [](const auto& info) { return std::string(info.param.label); });

// Twins that a search for their upper-cased name could not tell apart (neither is spelled in
// capitals): the pass must still reach each by its own spelling.
TEST_F(TransferTest, TwinsSpelledInNeitherCaseAreEachReachedByTheirOwnName) {
  Src("Read.me", "first");
  Src("rEAD.ME", "second");
  st().ScriptMode = true;
  Mode(5);
  SumbraMain(s_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "S:\\READ.ME", "S:\\READ.ME",
                        ToCp932("2 個 11 ﾊﾞｲﾄのファイルを") + ToCp932("削除しました")}));
  EXPECT_FALSE(SrcHas("Read.me"));
  EXPECT_FALSE(SrcHas("rEAD.ME"));
  EXPECT_EQ(host_.boxes.size(), 0u);
}

struct FolderTwinCase {
  const char* label;
  const char* kept;  // the spelling that sorts first
  const char* left_out;
};

class FolderTwinTest : public TransferTest, public ::testing::WithParamInterface<FolderTwinCase> {};

TEST_P(FolderTwinTest, SecondFolderIsLeftOutWithEverythingInIt) {
  const FolderTwinCase& c = GetParam();
  Src(std::string(c.kept) + "/KEPT.TXT", "kept");
  Src(std::string(c.kept) + "/IN/DEEP.TXT", "deep");
  Src(std::string(c.left_out) + "/OTHER.TXT", "other");
  Src(std::string(c.left_out) + "/SUB/MORE.TXT", "more");
  Mode(3);
  SumbraMain(s_);

  EXPECT_EQ(st().SubDirList, (std::vector<std::string>{"DOCS", "DOCS\\IN"}));
  EXPECT_EQ(st().SubDirExact, (std::vector<std::string>{c.kept, std::string(c.kept) + "\\IN"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "S:\\DOCS\\KEPT.TXT", "S:\\DOCS\\IN\\DEEP.TXT",
                        ToCp932("2 個 8 ﾊﾞｲﾄのファイルを") + ToCp932("コピーしました")}));
  EXPECT_EQ(ReadDst("DOCS/KEPT.TXT"), "kept");
  EXPECT_EQ(ReadDst("DOCS/IN/DEEP.TXT"), "deep");
  EXPECT_FALSE(DstHas("DOCS/OTHER.TXT"));
  EXPECT_FALSE(DstHas("DOCS/SUB"));
  EXPECT_EQ(st().LeftOut, 1);
  EXPECT_EQ(host_.boxes.size(), 0u);
  std::string all;
  for (const std::string& notice : host_.notices) all += notice + "\n";
  EXPECT_NE(all.find(ToCp932("中身ごと残します: S:\\") + c.left_out), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(Spellings, FolderTwinTest,
                         ::testing::Values(FolderTwinCase{"CapitalsFirst", "DOCS", "docs"},
                                           FolderTwinCase{"NeitherInCapitals", "Docs", "dOCS"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A name typed in a script line (which the line's syntax upper-cases): one entry spelled so
// is that entry alone; several that equal it only in case, with none spelled so, are no
// answer at all, and nothing is done to either.
struct TypedNameCase {
  const char* label;
  std::string line;
  bool stopped;
  std::string upper_in_source;     // S:\A.TXT afterwards, as Holds tells it
  std::string lower_in_source;     // S:\a.txt
  std::string destination;         // D:\A.TXT
  std::vector<std::string> mixed;  // which of S:\Read.me and S:\rEAD.ME are still there
};

class TypedNameTest : public ScriptFixture, public ::testing::WithParamInterface<TypedNameCase> {};

TEST_P(TypedNameTest, ActsOnTheEntrySpelledSoOrFails) {
  const TypedNameCase& c = GetParam();
  TempDrives::Write(drives.Src() / "a.txt", kLower);
  TempDrives::Write(drives.Src() / "A.TXT", kUpper);
  TempDrives::Write(drives.Src() / "Read.me", "first");
  TempDrives::Write(drives.Src() / "rEAD.ME", "second");
  RunPass(Lines({c.line}));

  EXPECT_EQ(!s.state.ScriptChecked, c.stopped);
  EXPECT_EQ(Holds(drives.Src() / "A.TXT"), c.upper_in_source);
  EXPECT_EQ(Holds(drives.Src() / "a.txt"), c.lower_in_source);
  EXPECT_EQ(Holds(drives.Dst() / "A.TXT"), c.destination);
  std::vector<std::string> mixed;
  for (const char* name : {"Read.me", "rEAD.ME"}) {
    if (std::filesystem::exists(drives.Src() / name)) mixed.push_back(name);
  }
  EXPECT_EQ(mixed, c.mixed);
  if (c.stopped) {
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("S:\\READ.MEの"), std::string::npos) << BoxTexts()[0];
    EXPECT_NE(BoxTexts()[0].find("は失敗しました"), std::string::npos) << BoxTexts()[0];
  } else {
    EXPECT_TRUE(host.boxes.empty());
  }
}

const std::vector<std::string> kBothMixed = {"Read.me", "rEAD.ME"};

INSTANTIATE_TEST_SUITE_P(Lines, TypedNameTest,
                         ::testing::Values(TypedNameCase{.label = "Move",
                                                         .line = "MOVE S:\\A.TXT D:\\",
                                                         .stopped = false,
                                                         .upper_in_source = "nothing",
                                                         .lower_in_source = "lower",
                                                         .destination = "upper",
                                                         .mixed = kBothMixed},
                                           TypedNameCase{.label = "DeleteTypedInSmallLetters",
                                                         .line = "DEL S:\\a.txt",
                                                         .stopped = false,
                                                         .upper_in_source = "nothing",
                                                         .lower_in_source = "lower",
                                                         .destination = "nothing",
                                                         .mixed = kBothMixed},
                                           TypedNameCase{.label = "DeleteSpelledAsNeither",
                                                         .line = "DEL S:\\Read.Me",
                                                         .stopped = true,
                                                         .upper_in_source = "upper",
                                                         .lower_in_source = "lower",
                                                         .destination = "nothing",
                                                         .mixed = kBothMixed},
                                           TypedNameCase{.label = "CopySpelledAsNeither",
                                                         .line = "COPY S:\\READ.ME D:\\",
                                                         .stopped = true,
                                                         .upper_in_source = "upper",
                                                         .lower_in_source = "lower",
                                                         .destination = "nothing",
                                                         .mixed = kBothMixed}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sumbra::testing
