// The exit code tells a nightly job what it needs: 0 only when every selected entry reached
// its place, 3 when the run reached its end but left entries out (each named on stderr), 1
// when it stopped, for a folder it could not read or a Ctrl-C during a long scan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "support/reachable_copy.h"
#include "support/unprivileged.h"

namespace sumbra::testing {
namespace {

// Builds source and destination trees with an awkward entry in them, runs the command line program
// over them and compares its exit code, its messages and what is left on disk. Two tables drive
// most of the runs: a case names its setup or its script line, and the test body makes the files
// before it starts the program. Where a script has a second line, MD D:\AFTER, that folder shows
// whether the script went on after the first. The last test sends a signal to a program that is
// still scanning.
enum class Setup {
  kFileTwins,
  kFolderTwins,
  kSourceFifo,
  kDestinationFifo,
  kReadOnlyDestination,
  kReadOnlySource
};

// The label becomes the last part of the test's name, so it must be unique in the table and hold
// only letters and digits or gtest refuses it.
struct ExitCase {
  const char* label;
  Setup setup;
  std::vector<std::string> args;  // before the drive mappings
  int exit_code;
  std::string named_on_stderr;  // "" when nothing must be
};

class ExitCodeTest : public CliTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodeTest, ZeroOnlyWhenEveryEntryReachedItsPlace) {
  const ExitCase& c = GetParam();
  // The two contents differ in letter and length, so each can be recognized later under whatever
  // name or folder it ended up.
  const std::string lower(100000, 'l');
  const std::string upper(200000, 'U');
  switch (c.setup) {
    // The names differ only in case, which needs a case-sensitive file system under the test
    // folder: elsewhere the second write would replace the first file. Both get the same date, so
    // the date can't decide between them.
    case Setup::kFileTwins:
      TempDrives::Write(drives.Src() / "a.txt", lower, kMarch4);
      TempDrives::Write(drives.Src() / "A.TXT", upper, kMarch4);
      break;
    // Here the folders are the twins and the files in them have different names, so a run that
    // merged the two folders would show no clash between files. The XCOPY case expects docs to be
    // left out with all it holds.
    case Setup::kFolderTwins:
      TempDrives::Write(drives.Src() / "DOCS" / "UPPER.TXT", upper, kMarch4);
      TempDrives::Write(drives.Src() / "docs" / "LOWER.TXT", lower, kMarch4);
      break;
    case Setup::kSourceFifo:
      TempDrives::Write(drives.Src() / "A.TXT", "a", kMarch4);
      ASSERT_EQ(::mkfifo((drives.Src() / "PIPE").c_str(), 0644), 0);
      break;
    // The FIFO is only a bystander: no source entry has its name, so the ADD case expects exit 0
    // and no message about it.
    case Setup::kDestinationFifo:
      TempDrives::Write(drives.Src() / "A.TXT", "a", kMarch4);
      ASSERT_EQ(::mkfifo((drives.Dst() / "PIPE").c_str(), 0644), 0);
      break;
    // Only A.TXT meets a read-only file; B.TXT has no counterpart on D:. The mode is set after the
    // write, since an ordinary user could not open the file for writing afterwards.
    case Setup::kReadOnlyDestination:
      TempDrives::Write(drives.Src() / "A.TXT", "new", kApril3);
      TempDrives::Write(drives.Src() / "B.TXT", "b", kMarch4);
      TempDrives::Write(drives.Dst() / "A.TXT", "old", kMarch4);
      ASSERT_EQ(::chmod((drives.Dst() / "A.TXT").c_str(), 0444), 0);
      break;
    // The read-only file is the source here, so the question comes up for commands that remove it,
    // MOVE and DEL. B.TXT beside it is writable.
    case Setup::kReadOnlySource:
      TempDrives::Write(drives.Src() / "A.TXT", "a", kMarch4);
      TempDrives::Write(drives.Src() / "B.TXT", "b", kMarch4);
      ASSERT_EQ(::chmod((drives.Src() / "A.TXT").c_str(), 0444), 0);
      break;
  }
  CliRun run = RunCli(Args(c.args));
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  // An empty text means that no particular message is required; it does not demand an empty
  // stderr.
  if (!c.named_on_stderr.empty()) {
    EXPECT_NE(run.err.find(c.named_on_stderr), std::string::npos) << run.err;
  }
  // A read-only file left where it was is named once, and only when it was left.
  const std::string declined = "読込専用のため残しました";
  // Counting the hits, rather than finding one, also catches a notice printed twice for the same
  // file.
  std::size_t named = 0;
  for (std::size_t at = run.err.find(declined); at != std::string::npos;
       at = run.err.find(declined, at + 1)) {
    ++named;
  }
  // find() == 0 holds only when the expected text begins with the notice. "読込専用のため残しました: D:\A.TXT"
  // therefore asks for exactly one, while "残します: S:\a.txt", the cancel message and "" ask for
  // none.
  EXPECT_EQ(named, c.named_on_stderr.find(declined) == 0 ? 1u : 0u) << run.err;

  // Whatever happened, each content is still somewhere: in the source or the destination.
  // (A tree with a FIFO is not read: opening one would wait for a writer.)
  if (c.setup == Setup::kFileTwins || c.setup == Setup::kFolderTwins) {
    std::size_t lower_copies = 0;
    std::size_t upper_copies = 0;
    for (const auto& [path, content] : Tree()) {
      // Each comparison adds 0 or 1, so the sums count the files that hold the whole content; a
      // truncated copy doesn't count.
      lower_copies += content == lower;
      upper_copies += content == upper;
    }
    // At least one, not exactly one: a copied file is on both drives, a moved one on a single
    // drive.
    EXPECT_GE(lower_copies, 1u);
    EXPECT_GE(upper_copies, 1u);
  }
}

// The twin cases share one tree, but the code depends on the command. COPY, ADD, MOVE and XCOPY
// would need both names in one place and expect 3. REPLACE expects 0, as the setup puts no file on
// D: for it to update. A MOVE that names A.TXT selects only that twin and expects 0 as well. The
// read-only cases vary the answer: no gives 3, cancel gives 1, yes gives 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, ExitCodeTest,
    ::testing::Values(ExitCase{.label = "CopyOfTwins",
                               .setup = Setup::kFileTwins,
                               .args = {"exec", "--real", "COPY S:\\*.* D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "残します: S:\\a.txt"},
                      ExitCase{.label = "ReplaceOfTwins",
                               .setup = Setup::kFileTwins,
                               .args = {"exec", "--real", "REPLACE S:\\*.* D:\\"},
                               .exit_code = 0,
                               .named_on_stderr = ""},
                      ExitCase{.label = "AddOfTwins",
                               .setup = Setup::kFileTwins,
                               .args = {"exec", "--real", "ADD S:\\*.* D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "残します: S:\\a.txt"},
                      ExitCase{.label = "MoveOfTwins",
                               .setup = Setup::kFileTwins,
                               .args = {"exec", "--real", "MOVE S:\\*.* D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "残します: S:\\a.txt"},
                      ExitCase{.label = "XcopyOfTwins",
                               .setup = Setup::kFileTwins,
                               .args = {"exec", "--real", "XCOPY S:\\ D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "残します: S:\\a.txt"},
                      ExitCase{.label = "MoveOfOneTwinByName",
                               .setup = Setup::kFileTwins,
                               .args = {"exec", "--real", "MOVE S:\\A.TXT D:\\"},
                               .exit_code = 0,
                               .named_on_stderr = ""},
                      ExitCase{.label = "DeleteOfTwins",
                               .setup = Setup::kFileTwins,
                               .args = {"exec", "--virtual", "DEL S:\\*.*"},
                               .exit_code = 0,
                               .named_on_stderr = ""},
                      ExitCase{.label = "XcopyOfFolderTwins",
                               .setup = Setup::kFolderTwins,
                               .args = {"exec", "--real", "XCOPY S:\\ D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "中身ごと残します: S:\\docs"},
                      ExitCase{.label = "CopyPastAFifo",
                               .setup = Setup::kSourceFifo,
                               .args = {"exec", "--real", "COPY S:\\*.* D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "/PIPE"},
                      ExitCase{.label = "ListingPastAFifo",
                               .setup = Setup::kSourceFifo,
                               .args = {"list", "S:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "/PIPE"},
                      ExitCase{.label = "AddBesideADestinationFifo",
                               .setup = Setup::kDestinationFifo,
                               .args = {"exec", "--real", "ADD S:\\*.* D:\\"},
                               .exit_code = 0,
                               .named_on_stderr = ""},
                      // A read-only file the answer No leaves where it was.
                      ExitCase{.label = "CopyOntoADeclinedReadOnlyFile",
                               .setup = Setup::kReadOnlyDestination,
                               .args = {"exec", "--real", "--answer", "no", "COPY S:\\*.* D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "読込専用のため残しました: D:\\A.TXT"},
                      ExitCase{.label = "MoveOfADeclinedReadOnlySource",
                               .setup = Setup::kReadOnlySource,
                               .args = {"exec", "--real", "--answer", "no", "MOVE S:\\*.* D:\\"},
                               .exit_code = 3,
                               .named_on_stderr = "読込専用のため残しました: S:\\A.TXT"},
                      ExitCase{.label = "DeleteOfADeclinedReadOnlyFile",
                               .setup = Setup::kReadOnlySource,
                               .args = {"exec", "--real", "--answer", "no", "DEL S:\\*.*"},
                               .exit_code = 3,
                               .named_on_stderr = "読込専用のため残しました: S:\\A.TXT"},
                      ExitCase{
                          .label = "CancelAtAReadOnlyFile",
                          .setup = Setup::kReadOnlyDestination,
                          .args = {"exec", "--real", "--answer", "cancel", "COPY S:\\*.* D:\\"},
                          .exit_code = 1,
                          .named_on_stderr = "D:\\A.TXTのコピーは失敗しました"},
                      ExitCase{.label = "CopyOntoAReadOnlyFileAnsweredYes",
                               .setup = Setup::kReadOnlyDestination,
                               .args = {"exec", "--real", "--answer", "yes", "COPY S:\\*.* D:\\"},
                               .exit_code = 0,
                               .named_on_stderr = ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Needs a user whom file permissions bind, because root could list the folder despite its mode;
// hence the detour through RunUnprivileged.
TEST_F(CliTest, UnreadableSourceFolderStopsTheRun) {
  TempDrives::Write(drives.Src() / "LOCKED" / "A.TXT", "a", kMarch4);
  // Mode 0311 removes the read bit for everyone and leaves the search bit: the folder can be
  // entered, but its entries can't be listed, so the failure arises in the scan and not in finding
  // the folder.
  ASSERT_EQ(::chmod((drives.Src() / "LOCKED").c_str(), 0311), 0);
  std::vector<std::string> args =
      Args({"exec", "--real", "COPY S:\\LOCKED\\*.* D:\\", "MD D:\\AFTER"});
  // The ordinary user may not reach the build tree, nor this test's working folder in it.
  const ReachableCopy cli(SUMBRA_CLI);
  const std::filesystem::path cwd = drives.Root();
  // The checks are gathered in a string, not made with EXPECT, and come back as the callback's
  // result. An empty string means that all three held; otherwise the test's message shows each
  // that failed.
  UnprivilegedRun outcome = RunUnprivileged(drives.Root(), [&]() -> std::string {
    CliRun run = RunCli(args, nullptr, &cwd, &cli.Path());
    std::string failures;
    if (run.exit_code != 1) failures += "exit " + std::to_string(run.exit_code) + "; ";
    if (run.err.find("S:\\LOCKED\\*.*のコピーは失敗しました") == std::string::npos) {
      failures += "no failure message: " + run.err;
    }
    if (std::filesystem::exists(drives.Dst() / "AFTER")) failures += "the script went on; ";
    return failures;
  });
  // This must come before the comparison: when the body was skipped, its failures say nothing
  // about the program.
  if (outcome.skipped) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(outcome.failures, "");
}

// Nothing creates GONE, so the scan fails on any account and the program can be run directly. The
// outcome must match that of the unreadable folder: exit 1, the failure message, and no second
// line.
TEST_F(CliTest, MissingSourceFolderStopsTheRun) {
  CliRun run = RunCli(Args({"exec", "--real", "COPY S:\\GONE\\*.* D:\\", "MD D:\\AFTER"}));
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("S:\\GONE\\*.*のコピーは失敗しました"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "AFTER"));
}

// REPLACE into a folder that does not exist replaces nothing, says so and the script goes on;
// ADD into it, whose copies could not be made, stops the script.
struct MissingDestinationCase {
  const char* label;
  const char* line;
  int exit_code;
  const char* row;               // the result row the line ends with
  // The default lets a row leave the reason out; the test then checks only the exit code, the
  // result row and the folders.
  const char* reason = nullptr;  // the failure's reason, where it stops
};
// gtest finds this overload through the argument's namespace and prints the label in its messages
// instead of the bytes of the struct.
void PrintTo(const MissingDestinationCase& c, std::ostream* os) { *os << c.label; }

class MissingDestinationTest : public CliTest,
                               public ::testing::WithParamInterface<MissingDestinationCase> {};

// Each case runs its line followed by MD D:\AFTER, with one file in the source, so there is
// something to copy and an empty selection can't explain the result.
TEST_P(MissingDestinationTest, OnlyAnUpdateGoesOn) {
  const MissingDestinationCase& c = GetParam();
  TempDrives::Write(drives.Src() / "A.TXT", "a", kMarch4);
  // A folder that stands for a disk not plugged in: the link is there, what it leads to is not.
  std::filesystem::create_directory_symlink(drives.Root() / "unplugged", drives.Dst() / "LOST");
  CliRun run = RunCli(Args({"exec", "--real", "--format", "tsv", c.line, "MD D:\\AFTER"}));
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  if (c.reason) {
    // The line break belongs to the searched text, so the reason must end the line and nothing may
    // follow it.
    EXPECT_NE(run.err.find(std::string("  コピーできませんでした: ") + c.reason + "\n"),
              std::string::npos)
        << run.err;
  }
  // The tab after the row is the end of its TSV field, so a longer text that merely begins the
  // same way does not pass.
  EXPECT_NE(run.out.find(std::string(c.row) + "\t"), std::string::npos) << run.out;
  // Ties the two results together: the second line must have run exactly when the exit code is 0.
  EXPECT_EQ(std::filesystem::exists(drives.Dst() / "AFTER"), c.exit_code == 0);
  // Holds for ADD as well as REPLACE: neither may create the missing destination folder.
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "NOPE"));
}

// A plain missing folder is the one case where REPLACE goes on. An unmapped drive, a link to
// nothing, or a path below such a link (LOST\SUB) stops it with 1, and for the links the reason
// must name the missing target.
INSTANTIATE_TEST_SUITE_P(
    Lines, MissingDestinationTest,
    ::testing::Values(
        MissingDestinationCase{.label = "Replace",
                               .line = "REPLACE S:\\*.* D:\\NOPE",
                               .exit_code = 0,
                               .row = "置換(更新)したファイルはありません"},
        MissingDestinationCase{.label = "ReplaceOnADriveNotMapped",
                               .line = "REPLACE S:\\*.* Q:\\NOPE",
                               .exit_code = 1,
                               .row = "1行目:(REPLACE S:\\*.* Q:\\NOPEで実行を中止しました"},
        MissingDestinationCase{.label = "ReplaceIntoALinkToNothing",
                               .line = "REPLACE S:\\*.* D:\\LOST",
                               .exit_code = 1,
                               .row = "1行目:(REPLACE S:\\*.* D:\\LOSTで実行を中止しました",
                               .reason = "リンク先がありません"},
        MissingDestinationCase{.label = "ReplaceBehindALinkToNothing",
                               .line = "REPLACE S:\\*.* D:\\LOST\\SUB",
                               .exit_code = 1,
                               .row = "1行目:(REPLACE S:\\*.* D:\\LOST\\SUBで実行を中止しました",
                               .reason = "リンク先がありません"},
        MissingDestinationCase{.label = "Add",
                               .line = "ADD S:\\*.* D:\\NOPE",
                               .exit_code = 1,
                               .row = "1行目:(ADD S:\\*.* D:\\NOPEで実行を中止しました"}),
    [](const auto& info) { return std::string(info.param.label); });

// The parameter is the number of the signal to send.
class ScanInterruptTest : public CliTest, public ::testing::WithParamInterface<int> {};

// The order of steps makes the timing dependable: start the program, read its first row, send the
// signal, read the rest, then wait for the exit.
TEST_P(ScanInterruptTest, StopsTheScanAndTheScript) {
  // Far more folders than the scan gets through before the signal arrives.
  constexpr int kFolders = 12000;
  // Spreads the folders over 40 parents of 300 each: i = 41 becomes T01/F00041. Such a name has 10
  // characters, well within the buffer.
  for (int i = 0; i < kFolders; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "T%02d/F%05d", i % 40, i);
    std::filesystem::create_directories(drives.Src() / name);
  }
  // The program writes into out_pipe[1]. The test closes its own copy of that end right after the
  // start, or the read loop further down would never see the end of the output.
  int out_pipe[2];
  ASSERT_EQ(::pipe(out_pipe), 0);
  const pid_t pid =
      StartCli(Args({"exec", "--real", "--format", "tsv", "XCOPY S:\\ D:\\", "MD D:\\AFTER"}),
               {.out = out_pipe[1], .close_in_child = {out_pipe[0]}});
  ::close(out_pipe[1]);
  // The XCOPY line's row comes out at the scan's first turn: the scan is under way.
  std::string out;
  char byte = 0;
  // Reading byte by byte stops right at the first line break, so the signal goes out as early as
  // possible. If the program ends before it writes a row, read returns 0 and the loop ends too.
  while (::read(out_pipe[0], &byte, 1) == 1) {
    out += byte;
    if (byte == '\n') break;
  }
  ::kill(pid, GetParam());
  char buffer[4096];
  // Empties the pipe before waiting: a program blocked on a full pipe could not exit, and the wait
  // would never return.
  for (ssize_t n; (n = ::read(out_pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(out_pipe[0]);

  // The program has to end by itself with code 1 after the signal, having written its closing row.
  EXPECT_EQ(WaitForCli(pid), 1) << out;
  // rfind with position 0 matches only at the start, so the XCOPY row must be the first thing
  // written.
  EXPECT_EQ(out.rfind("<XCOPY S:\\ D:\\>", 0), 0u) << out;
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "AFTER"));
  EXPECT_NE(out.find("1行目:(XCOPY S:\\ D:\\で実行を中止しました"), std::string::npos) << out;
}

// Both signals must lead to the same orderly stop, Ctrl-C as well as a plain kill.
INSTANTIATE_TEST_SUITE_P(Signals, ScanInterruptTest, ::testing::Values(SIGINT, SIGTERM));

}  // namespace
}  // namespace sumbra::testing
