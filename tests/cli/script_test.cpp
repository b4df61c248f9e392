// Script runs through the program: rows on stdout as they are written, Shift-JIS script
// files, the read-only prompt answered from the command line, dry runs, PAUSE and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_fixture.h"
#include "platform/sjis.h"
#include "support/cp932_text.h"

namespace sumbra::testing {
namespace {

using Lines = std::vector<std::string>;

// The command is typed in lower case but echoed in upper case, in a row of its own before the
// files. The summary adds 3 + 5 = 8 bytes; C.DAT falls outside the mask and must appear neither in
// the rows nor on D:.
TEST_F(CliTest, CopyWritesOneTsvRowPerTableRow) {
  TempDrives::Write(drives.Src() / "A.TXT", "abc", kMarch4);
  TempDrives::Write(drives.Src() / "B.TXT", "hello", kApril3);
  TempDrives::Write(drives.Src() / "C.DAT", "x", kMarch4);

  CliRun run = RunCli(Args({"exec", "--real", "--format", "tsv", "copy s:\\*.txt d:\\"}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.OutLines(), (Lines{
                                "<COPY S:\\*.TXT D:\\>\t\t\t",
                                "S:\\A.TXT\t21-03-04 05:06\t-----------3\t   ",
                                "S:\\B.TXT\t21-04-03 05:06\t-----------5\t   ",
                                "2 個 8 ﾊﾞｲﾄのファイルをコピーしました\t\t\t",
                            }));
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "abc");
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "B.TXT"), "hello");
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "C.DAT"));
  // The status lines go to stderr, never among the rows.
  EXPECT_NE(run.err.find("コピーしました"), std::string::npos) << run.err;
}

// Without --real this is a virtual run, so the second row carries the 仮想 prefix and no folder is
// needed on the disk.
TEST_F(CliTest, TsvKeepsFourColumnsWhenACellHoldsATab) {
  // A tab inside brackets is an ordinary byte of the token; the echoed line must not split.
  CliRun run = RunCli(Args({"exec", "--format", "tsv", "MD [D:\\A\tB]"}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.OutLines().size(), 2u) << run.out;
  // The tab inside the name is shown as ^I, which leaves three real tabs in the line, the ones
  // that separate four cells.
  EXPECT_EQ(run.OutLines()[0], "<MD [D:\\A^IB]>\t\t\t");
  EXPECT_EQ(run.OutLines()[1], "仮想新しいﾌｫﾙﾀﾞｰ D:\\A^IB を作成しました\t\t\t");
}

TEST_F(CliTest, ShiftJisScriptFileWithCrLfAndAJapaneseFolder) {
  // 表 and ソ end in 0x5C, a backslash to a byte-wise path split; ト ends in 0x67, a
  // lower-case g to a byte-wise upper-casing.
  TempDrives::Write(drives.Src() / "表示" / "memo.txt", "memo", kMarch4);
  // The script has no MD line, so its destination is made here.
  std::filesystem::create_directories(drives.Dst() / "ソフト");
  // The literal is UTF-8 in this source; the conversion gives the file the Shift-JIS bytes whose
  // second halves are the point of the test.
  const std::string script = ToCp932(
      "rem 表示フォルダーをソフトへ\r\n"
      "cd s:\\表示\r\n"
      "copy [S:\\表示] D:\\ソフト\r\n");
  TempDrives::Write(drives.Root() / "script.txt", script);

  CliRun run =
      RunCli(Args({"run", "--real", "--format", "tsv", (drives.Root() / "script.txt").string()}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The copy takes the DOS form of the name, so memo.txt arrives as MEMO.TXT.
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "ソフト" / "MEMO.TXT"), "memo");
  // The rem line leaves no row, while CD leaves its echo alone. The brackets around the COPY
  // source stay in the echo but are not part of the path in the file row.
  EXPECT_EQ(run.OutLines(), (Lines{
                                "<CD S:\\表示>\t\t\t",
                                "<COPY [S:\\表示] D:\\ソフト>\t\t\t",
                                "S:\\表示\\MEMO.TXT\t21-03-04 05:06\t-----------4\t   ",
                                "1 個 4 ﾊﾞｲﾄのファイルをコピーしました\t\t\t",
                            }));
}

TEST_F(CliTest, ScriptLinesEndAtCrLfOrLf) {
  // A CR left at the end of a line would become part of the folder's name.
  TempDrives::Write(drives.Root() / "mixed.txt", "MD D:\\A\nMD D:\\B\r\nMD D:\\C");

  CliRun run = RunCli(Args({"run", "--real", (drives.Root() / "mixed.txt").string()}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(drives.Dst())) {
    made.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no fixed order, so they are sorted before the
  // comparison.
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (Lines{"A", "B", "C"}));
}

// The program is started in a host folder below the one mapped to S:, and *.TXT names no drive.
// The copy succeeds only if the start folder is turned into the current DOS folder, here the sub
// folder of S:.
TEST_F(CliTest, RelativePathsStartInTheWorkingFolder) {
  TempDrives::Write(drives.Src() / "sub" / "A.TXT", "a", kMarch4);
  const std::filesystem::path here = drives.Src() / "sub";

  CliRun run = RunCli(Args({"exec", "--real", "COPY *.TXT D:\\"}), nullptr, &here);

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "a");
}

// The script argument itself may be a DOS path: S:\JOB.TXT has to be resolved through the drive
// mapping and find the host's job.txt despite the different case.
TEST_F(CliTest, ScriptFileNamedByADosPath) {
  TempDrives::Write(drives.Src() / "job.txt", "MD D:\\NEW\r\n");

  CliRun run = RunCli(Args({"run", "--real", "S:\\JOB.TXT"}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "NEW"));
}

// One way to answer the read-only prompt, with what the run must leave behind: its exit code, the
// destination's content and the closing row.
struct AnswerCase {
  const char* name;
  std::vector<std::string> answer_args;
  int exit_code;
  const char* content_after;
  const char* summary;  // the last row
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyAnswerTest : public CliTest, public ::testing::WithParamInterface<AnswerCase> {};

// Copies a newer B.TXT over a read-only one, which makes the program ask. Whatever the answer, the
// question must appear on stderr and the destination must end without write bits, even after its
// content was replaced.
TEST_P(ReadOnlyAnswerTest, AnswerFromTheCommandLine) {
  const AnswerCase& c = GetParam();
  TempDrives::Write(drives.Src() / "B.TXT", "new", kApril3);
  TempDrives::Write(drives.Dst() / "B.TXT", "old", kMarch4);
  // Only read bits are set, so a write bit found after the run was put there by the program.
  std::filesystem::permissions(drives.Dst() / "B.TXT", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
  std::vector<std::string> args = {"exec", "--real", "--format", "tsv"};
  args.insert(args.end(), c.answer_args.begin(), c.answer_args.end());
  args.push_back("COPY S:\\B.TXT D:\\");

  CliRun run = RunCli(Args(args));

  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "B.TXT"), c.content_after);
  EXPECT_FALSE(HasWriteBits(drives.Dst() / "B.TXT")) << "the destination stays read-only";
  EXPECT_NE(run.err.find("D:\\B.TXTは読込専用ですコピーしますか"), std::string::npos) << run.err;
  // Calling back() on an empty list is undefined, so the test stops here if there are no rows.
  ASSERT_FALSE(run.OutLines().empty());
  EXPECT_EQ(run.OutLines().back(), c.summary);
}

// The exit code tells the outcomes apart: 0 when the file was copied, 3 when the user declined it
// and the run went on to its summary, 1 when the run was cancelled. Without --answer the result is
// the same as for cancel. For a single file, yes and all cannot differ; both copy the 3 bytes of
// "new".
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadOnlyAnswerTest,
    ::testing::Values(AnswerCase{.name = "Yes",
                                 .answer_args = {"--answer", "yes"},
                                 .exit_code = 0,
                                 .content_after = "new",
                                 .summary = "1 個 3 ﾊﾞｲﾄのファイルをコピーしました\t\t\t"},
                      AnswerCase{.name = "All",
                                 .answer_args = {"--answer", "all"},
                                 .exit_code = 0,
                                 .content_after = "new",
                                 .summary = "1 個 3 ﾊﾞｲﾄのファイルをコピーしました\t\t\t"},
                      AnswerCase{.name = "No",
                                 .answer_args = {"--answer", "no"},
                                 .exit_code = 3,
                                 .content_after = "old",
                                 .summary = "コピーしたファイルはありません\t\t\t"},
                      AnswerCase{.name = "Cancel",
                                 .answer_args = {"--answer", "cancel"},
                                 .exit_code = 1,
                                 .content_after = "old",
                                 .summary = "1行目:(COPY S:\\B.TXT D:\\で実行を中止しました\t\t\t"},
                      AnswerCase{
                          .name = "CancelByDefault",
                          .answer_args = {},
                          .exit_code = 1,
                          .content_after = "old",
                          .summary = "1行目:(COPY S:\\B.TXT D:\\で実行を中止しました\t\t\t"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// A mix of settings file and flags, and whether the run it leads to may touch the disk.
struct DryRunCase {
  const char* name;
  const char* ini;  // settings file text, nullptr: no --ini
  std::vector<std::string> flags;
  bool disk_changes;
};
void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.name; }

class DryRunTest : public CliTest, public ::testing::WithParamInterface<DryRunCase> {};

// Runs one script of six commands in each mode. A real run must show the effects on the disk and
// no 仮想 in its rows; a virtual run must leave the tree and the time stamp alone, yet still report
// its steps as virtual ones. In both, the settings file keeps its content and its time.
TEST_P(DryRunTest, VirtualModeLeavesTheDiskAsItWas) {
  const DryRunCase& c = GetParam();
  TempDrives::Write(drives.Src() / "DATA" / "A.TXT", "a", kMarch4);
  TempDrives::Write(drives.Src() / "DATA" / "OLD.BAK", "b", kMarch4);
  TempDrives::Write(drives.Src() / "DATA" / "SUB" / "C.TXT", "c", kMarch4);
  TempDrives::Write(drives.Dst() / "STAMP.TXT", "s", kMarch4);
  std::vector<std::string> args = {"exec"};
  std::filesystem::path ini = drives.Root() / "settings.ini";
  if (c.ini) {
    // The fixed old time lets the check at the end notice even a rewrite with the same content.
    TempDrives::Write(ini, c.ini, kMarch4);
    args.insert(args.end(), {"--ini", ini.string()});
  }
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  // Later lines build on earlier ones: XCOPY goes into D:\ALL, which in a virtual run was never
  // made on the disk. The exit code must be 0 all the same, so the virtual run may not stop over a
  // folder it only pretended to make.
  args.insert(args.end(),
              {"MD D:\\ALL", "XCOPY S:\\DATA D:\\ALL", "MOVE S:\\DATA\\A.TXT D:\\",
               "DEL S:\\DATA\\*.BAK", "MD D:\\MADE", "FILEDATE D:\\STAMP.TXT 1998-5-20"});
  // Taken once all the test's files are in place, so a difference found later comes from the run.
  const auto before = Tree();
  // FILEDATE alters a time and neither a name nor content, so the stamp is compared by itself.
  const long long stamp_before = TempDrives::MTime(drives.Dst() / "STAMP.TXT");

  CliRun run = RunCli(Args(args));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  if (c.disk_changes) {
    // The file sits one folder down, which shows that XCOPY took the subfolder along.
    EXPECT_EQ(TempDrives::Read(drives.Dst() / "ALL" / "SUB" / "C.TXT"), "c");
    EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "a");
    EXPECT_FALSE(std::filesystem::exists(drives.Src() / "DATA" / "A.TXT"));
    EXPECT_FALSE(std::filesystem::exists(drives.Src() / "DATA" / "OLD.BAK"));
    EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "MADE"));
    // FILEDATE got no time of day, so midnight is expected: 10366 days after 1970-01-01, times
    // 86400 seconds, in UTC.
    EXPECT_EQ(TempDrives::MTime(drives.Dst() / "STAMP.TXT"), 895622400) << "1998-05-20 00:00";
    // Virtual runs mark their rows with 仮想, so one such mark in a real run would be a false
    // report.
    EXPECT_EQ(run.out.find("仮想"), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(TempDrives::MTime(drives.Dst() / "STAMP.TXT"), stamp_before);
    EXPECT_NE(run.out.find("仮想移動しました"), std::string::npos) << run.out;
  }
  if (c.ini) {
    EXPECT_EQ(TempDrives::Read(ini), c.ini) << "the settings file is never written";
    EXPECT_EQ(TempDrives::MTime(ini), kMarch4);
  }
}

// With neither a settings file nor a flag the run is virtual. Vertial=0 makes it real, while 5
// keeps it virtual, so values other than 1 count too. A flag on the command line wins over the
// file in both directions.
INSTANTIATE_TEST_SUITE_P(
    Modes, DryRunTest,
    ::testing::Values(
        DryRunCase{"DefaultIsVirtual", nullptr, {}, false},
        DryRunCase{"VirtualFlag", nullptr, {"--virtual"}, false},
        DryRunCase{"DryRunFlag", nullptr, {"--dry-run"}, false},
        DryRunCase{"ShortDryRunFlag", nullptr, {"-n"}, false},
        DryRunCase{"RealFlag", nullptr, {"--real"}, true},
        DryRunCase{"IniRealMode", "[Mode]\r\nVertial=0\r\n", {}, true},
        DryRunCase{"IniVirtualMode", "[Mode]\r\nVertial=5\r\n", {}, false},
        DryRunCase{"VirtualFlagOverIni", "[Mode]\r\nVertial=0\r\n", {"--virtual"}, false},
        DryRunCase{"ShortDryRunFlagOverIni", "[Mode]\r\nVertial=0\r\n", {"-n"}, false},
        DryRunCase{"RealFlagOverIni", "[Mode]\r\nVertial=1\r\n", {"--real"}, true}),
    [](const ::testing::TestParamInfo<DryRunCase>& info) { return info.param.name; });

// The arguments go to RunCli without Args, which would add the drive mappings; S: and D: can come
// only from the [Drives] section. There is no --real either, so the copy reaches the disk only
// because of Vertial=0. The lines end in a bare LF here, which the settings reader has to accept
// as well.
TEST_F(CliTest, DrivesFromTheSettingsFile) {
  TempDrives::Write(drives.Src() / "A.TXT", "a", kMarch4);
  const std::string ini = "[Drives]\nS=" + drives.Src().string() + "\nD=" + drives.Dst().string() +
                          "\n[Mode]\nVertial=0\n";
  TempDrives::Write(drives.Root() / "Sumbra.ini", ini);

  CliRun run =
      RunCli({"exec", "--ini", (drives.Root() / "Sumbra.ini").string(), "COPY S:\\A.TXT D:\\"});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "a");
}

TEST_F(CliTest, PauseWithoutATerminalGoesOn) {
  // Empty input rather than none: PAUSE meets the end of stdin at once and must take that as leave
  // to go on, not wait or cancel.
  const std::string no_input;
  CliRun run = RunCli(
      Args({"exec", "--real", "--format", "tsv", "MD D:\\ONE", "PAUSE", "MD D:\\TWO"}), &no_input);

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "ONE"));
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "TWO"));
  // PAUSE leaves no row, not even an echo; it shows up on stderr alone.
  EXPECT_EQ(run.OutLines(), (Lines{
                                "<MD D:\\ONE>\t\t\t",
                                "新しいﾌｫﾙﾀﾞｰ D:\\ONE を作成しました\t\t\t",
                                "<MD D:\\TWO>\t\t\t",
                                "新しいﾌｫﾙﾀﾞｰ D:\\TWO を作成しました\t\t\t",
                            }));
  EXPECT_NE(run.err.find("PAUSE"), std::string::npos) << run.err;
}

TEST_F(CliTest, FailedCheckRunsNothing) {
  CliRun run = RunCli(Args({"exec", "--real", "MD D:\\FIRST", "COPY A"}));

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "FIRST"));
  EXPECT_EQ(run.out, "") << "a check pass writes no rows";
  EXPECT_NE(run.err.find("2行目: (COPY A)　ﾊﾟﾗﾒｰﾀ-数が違います"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace sumbra::testing
