// A failure on the command line: the described message, then a line with the step and the
// reason in the user's words. A second Ctrl-C gives up the file in hand at once.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "cli/cli_fixture.h"
#include "support/failing_destination.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

// One way for a copy or move to fail. prepare runs once S:\A.TXT exists and before the program
// starts, so it can set up whatever makes the script line fail.
struct FailureCase {
  const char* name;
  std::function<void(TempDrives&)> prepare;
  const char* line;     // the script line
  const char* message;  // the described failure text
  const char* reason;   // the line after it
};
// GoogleTest calls this to print a parameter; without it the struct would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureReasonTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

// Runs one script line that must fail and checks both the text told and that no file was harmed on
// the way.
TEST_P(FailureReasonTest, FollowsTheMessageOnTheNextLine) {
  const FailureCase& c = GetParam();
  TempDrives::Write(drives.Src() / "A.TXT", "source", kApril3);
  c.prepare(drives);
  // The file a destination link points to, where the case makes one; the other cases leave this
  // empty.
  const auto before = fs::exists(drives.Root() / "victim.txt")
                          ? TempDrives::Read(drives.Root() / "victim.txt")
                          : std::string();

  CliRun run = RunCli(Args({"exec", "--real", "--answer", "cancel", c.line}));

  EXPECT_EQ(run.exit_code, 1) << run.err;
  // Searched as one string, so the reason must follow the message directly and end its line with
  // nothing added.
  EXPECT_NE(run.err.find(std::string(c.message) + "\n" + c.reason + "\n"), std::string::npos)
      << run.err;
  // Holds for the moves too: a move whose copy failed must not delete its source. In the SameFile
  // case this file is the destination as well.
  EXPECT_EQ(TempDrives::Read(drives.Src() / "A.TXT"), "source");
  if (fs::exists(drives.Root() / "victim.txt")) {
    // The copy must not have written through the link into its target.
    EXPECT_EQ(TempDrives::Read(drives.Root() / "victim.txt"), before);
  }
}

// Each name becomes part of a test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailureReasonTest,
    ::testing::Values(
        FailureCase{.name = "ReadOnlyDestination",
                    .prepare =
                        [](TempDrives& d) {
                          // The file is written while it still has its write bits, then made
                          // read-only.
                          TempDrives::Write(d.Dst() / "A.TXT", "old", kMarch4);
                          ::chmod((d.Dst() / "A.TXT").c_str(), 0444);
                        },
                    .line = "COPY S:\\A.TXT D:\\",
                    .message = "D:\\A.TXTのコピーは失敗しました",
                    .reason = "  コピーできませんでした: 書き込みが禁止されています"},
        FailureCase{.name = "SameFile",
                    .prepare = [](TempDrives&) {},
                    .line = "COPY S:\\A.TXT S:\\",
                    .message = "S:\\A.TXTのコピーは失敗しました",
                    .reason = "  コピーできませんでした: 同じファイルです"},
        FailureCase{.name = "DestinationLink",
                    .prepare =
                        [](TempDrives& d) {
                          // The target lies outside both mapped drives, so only following the link
                          // could reach it.
                          TempDrives::Write(d.Root() / "victim.txt", "root only");
                          fs::create_symlink(d.Root() / "victim.txt", d.Dst() / "A.TXT");
                        },
                    .line = "COPY S:\\A.TXT D:\\",
                    .message = "D:\\A.TXTのコピーは失敗しました",
                    .reason = "  コピーできませんでした: 書き込み先がシンボリックリンクです"},
        // A new file in a folder that is not there: the folder is what is missing.
        FailureCase{.name = "CopyIntoMissingFolder",
                    .prepare = [](TempDrives&) {},
                    .line = "COPY S:\\A.TXT D:\\NOPE",
                    .message = "D:\\NOPE\\A.TXTのコピーは失敗しました",
                    .reason = "  コピーできませんでした: フォルダーが見つかりません"},
        FailureCase{.name = "MoveIntoMissingFolder",
                    .prepare = [](TempDrives&) {},
                    .line = "MOVE S:\\A.TXT D:\\NOPE\\DEEPER",
                    .message = "D:\\NOPE\\DEEPER\\A.TXTの移動は失敗しました",
                    .reason = "  コピーできませんでした: フォルダーが見つかりません"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Copies over an existing file on a disk with too little room for both versions. The old 100 KiB
// leave at most 156 of the 256 KiB free, and the new file needs 200. Had the old content been
// dropped first, the new one would have fitted, so the failure also shows that the old file is
// kept until the copy is complete.
TEST_F(CliTest, AFullDiskSaysSo) {
  const fs::path small = drives.Root() / "small";
  fs::create_directories(small);
  // Mounting takes privileges an ordinary user lacks, so the test is skipped where it is refused.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  TempDrives::Write(drives.Src() / "BIG.DAT", std::string(200 << 10, 'n'));
  TempDrives::Write(small / "BIG.DAT", std::string(100 << 10, 'o'));
  // The mappings are spelled out because Args would map D: to the usual destination folder instead
  // of the small disk.
  CliRun run = RunCli({"exec", "--real", "--drive", "S=" + drives.Src().string(), "--drive",
                       "D=" + small.string(), "COPY S:\\BIG.DAT D:\\"});
  // Read before the unmount, as the files of a tmpfs are gone with it.
  const std::string old = TempDrives::Read(small / "BIG.DAT");
  ::umount2(small.c_str(), MNT_DETACH);

  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("D:\\BIG.DATのコピーは失敗しました\n"
                         "  コピーできませんでした: 空き容量が足りません\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(old, std::string(100 << 10, 'o'));
}

// What runs after a failed copy (the attribute repair and its look-ups of a destination that
// may not exist) must not change the cause the failure tells.
class DestinationFailureTest : public CliTest,
                               public ::testing::WithParamInterface<DestinationFailureCase> {};

// Runs a copy into a destination set up to fail for the given cause, then checks the reason told
// and that the folder holds just what it held before.
TEST_P(DestinationFailureTest, TellsTheCauseOfTheWrite) {
  const DestinationFailureCase& c = GetParam();
  FailingDestination destination(drives, c);
  // A cause that cannot be arranged on this machine skips the test and says why.
  if (!destination.Skipped().empty()) GTEST_SKIP() << destination.Skipped();

  // The last argument drops root's file rights for the denied case alone, since root could write
  // there regardless of the folder's permissions.
  CliRun run = RunCli(Args({"exec", "--real", "--answer", "no", "COPY S:\\BIG.DAT D:\\"}), nullptr,
                      nullptr, nullptr, c.cause == WriteCause::kDenied);

  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(
      run.err.find(std::string("D:\\BIG.DATのコピーは失敗しました\n  コピーできませんでした: ") +
                   c.reason + "\n"),
      std::string::npos)
      << run.err;
  // Either the old file alone or nothing at all: a partial copy left behind would show up as an
  // extra name.
  const std::vector<std::string> left =
      c.existing ? std::vector<std::string>{"BIG.DAT"} : std::vector<std::string>{};
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(destination.Folder())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, left);
  if (c.existing) {
    // Compared inside EXPECT_TRUE, so a mismatch does not print both contents.
    EXPECT_TRUE(TempDrives::Read(drives.Dst() / "BIG.DAT") == kOldBigDat);
  }
}

INSTANTIATE_TEST_SUITE_P(Causes, DestinationFailureTest, ::testing::ValuesIn(kDestinationFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// True once the process has a file open in the folder: its copy is under way.
bool WritesInto(pid_t pid, const fs::path& folder) {
  // With an error code, a process that is already gone gives an empty loop instead of an
  // exception, and a descriptor closed in the meantime gives an empty target.
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = fs::read_symlink(fd.path(), ec).string();
    // The added slash keeps a sibling such as dst2 from matching dst.
    if (target.rfind(folder.string() + "/", 0) == 0) return true;
  }
  return false;
}

// Interrupts a long copy twice and checks that the old destination, its time stamp and the source
// all survive. It waits for an open file in the destination folder first, so the signals arrive
// during the copy and not before it.
TEST_F(CliTest, ASecondInterruptAbandonsTheFileInHand) {
  // Large enough that its copy is still running long after both signals: holes read as
  // zeros and are written out in full.
  constexpr std::uintmax_t kSize = 1ull << 30;
  const fs::path source = drives.Src() / "BIG.DAT";
  TempDrives::Write(source, "head of the source");
  // Grows the file to 1 GiB without storing the added bytes. This also changes its modification
  // time, so the time is set afterwards.
  fs::resize_file(source, kSize);
  struct timeval times[2] = {{kApril3, 0}, {kApril3, 0}};
  ::utimes(source.c_str(), times);
  const std::string old = "the old destination, byte for byte";
  TempDrives::Write(drives.Dst() / "BIG.DAT", old, kMarch4);

  char err_name[] = "/tmp/sumbra-cli-err-XXXXXX";
  int err_fd = ::mkstemp(err_name);
  const pid_t pid = StartCli(Args({"exec", "--real", "COPY S:\\BIG.DAT D:\\"}), {.err = err_fd});
  ::close(err_fd);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline bounds the wait: should no file ever open, the signals are sent anyway and the
  // checks below decide.
  while (!WritesInto(pid, drives.Dst()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGINT);
  // Apart, so the kernel does not merge the second into the first while it is pending.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(pid, SIGINT);
  const int exit_code = WaitForCli(pid);
  const std::string err = ReadWhole(err_name);
  fs::remove(err_name);

  EXPECT_EQ(exit_code, 1) << err;
  EXPECT_EQ(fs::file_size(drives.Dst() / "BIG.DAT"), old.size());
  // The old text is shorter than 64 characters, so the limit drops nothing from it, but it keeps a
  // failure from printing a gigabyte.
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "BIG.DAT").substr(0, 64), old);
  // The old time stamp shows that the file was neither rewritten nor replaced.
  EXPECT_EQ(TempDrives::MTime(drives.Dst() / "BIG.DAT"), kMarch4);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(drives.Dst())) {
    names.push_back(entry.path().filename().string());
  }
  // The abandoned copy must leave no partial file beside the old one.
  EXPECT_EQ(names, std::vector<std::string>{"BIG.DAT"});
  EXPECT_EQ(fs::file_size(source), kSize);
  EXPECT_EQ(TempDrives::MTime(source), kApril3);
  // Just the 18 characters written at the start are read back, not the whole gigabyte.
  std::string head(18, '\0');
  std::ifstream(source, std::ios::binary).read(head.data(), 18);
  EXPECT_EQ(head, "head of the source");
  // The interrupt is told as the reason of an ordinary copy failure, in the same two-line form as
  // the other causes.
  EXPECT_NE(err.find("D:\\BIG.DATのコピーは失敗しました\n  コピーできませんでした: 中止しました\n"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace sumbra::testing
