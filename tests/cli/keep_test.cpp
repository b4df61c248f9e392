// What a real run keeps: the files it replaces or deletes, in the trash as the desktop's own
// tools list it, unless keeping is turned off.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "support/scoped_env.h"
#include "support/scoped_mount.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

// What the desktop's trash lists for this test's data folder, through its own session bus;
// nothing when the tools are not there.
std::optional<std::string> DesktopTrashList() {
  // The shell returns zero only when both tools are found, since && stops at the first one
  // missing.
  if (std::system("command -v gio >/dev/null 2>&1 && command -v dbus-run-session >/dev/null "
                  "2>&1") != 0) {
    return std::nullopt;
  }
  FILE* pipe = ::popen("dbus-run-session -- gio trash --list 2>/dev/null", "r");
  if (pipe == nullptr) return std::nullopt;
  std::string text;
  std::array<char, 4096> buffer;
  // fread gives 0 both at the end and on an error, so the loop alone can't tell whether the list
  // is complete; the exit status below decides that.
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    text.append(buffer.data(), n);
  }
  // pclose waits for the command and returns its wait status. Death by a signal or a nonzero exit
  // yields nullopt, so the caller skips its check instead of searching a partial list.
  int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

class CliKeepTest : public CliTest {
 protected:
  fs::path Trash() const { return drives.Root() / "share" / "Trash"; }

  // The base class is built first, so drives is ready when this initializer uses it. The variable
  // is set before the test body starts the program, and its value must stay in step with Trash().
  ScopedEnv data_home_{"XDG_DATA_HOME", (drives.Root() / "share").string()};
};

TEST_F(CliKeepTest, TheDesktopsTrashListsWhatARunReplacedAndDeleted) {
  // A.TXT is on both drives with different contents, so REPLACE has an old file to displace. B.TXT
  // is on D: alone and can reach the trash only through DEL.
  TempDrives::Write(drives.Src() / "A.TXT", "new", kApril3);
  TempDrives::Write(drives.Dst() / "A.TXT", "old", kMarch4);
  TempDrives::Write(drives.Dst() / "B.TXT", "b");
  CliRun run = RunCli(Args({"exec", "--real", "REPLACE S:\\*.* D:\\", "DEL D:\\B.TXT"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "new");
  EXPECT_EQ(TempDrives::Read(Trash() / "files" / "A.TXT"), "old");
  EXPECT_EQ(TempDrives::Read(Trash() / "files" / "B.TXT"), "b");

  // The trash folder has been checked directly by now, so a host without the tools skips only the
  // comparison with the desktop's list.
  std::optional<std::string> listed = DesktopTrashList();
  if (!listed) GTEST_SKIP() << "gio or dbus-run-session is missing: the desktop's list is not read";
  // The tab ties the trash name to the original path: the entry must show where the file came
  // from, not just that some A.TXT is there.
  EXPECT_NE(listed->find("trash:///A.TXT\t" + (drives.Dst() / "A.TXT").string()), std::string::npos)
      << *listed;
  EXPECT_NE(listed->find("trash:///B.TXT\t" + (drives.Dst() / "B.TXT").string()), std::string::npos)
      << *listed;
}

TEST_F(CliKeepTest, NoKeepAndAVirtualRunKeepNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* settings;  // the settings file's text; nullptr: none
  };
  // The order matters to the check after the loop. The virtual run comes last and is expected to
  // leave D:\B.TXT for the final DEL, and the sumbra.ini written by the KeepOld=0 case is still
  // there for --keep to overrule.
  const Case cases[] = {
      {"--no-keep", {"--real", "--no-keep"}, nullptr},
      {"KeepOld=0", {"--real"}, "[Option]\nKeepOld=0\n"},
      {"a virtual run", {"--virtual"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again in each pass, because the DEL of a real run has removed it.
    TempDrives::Write(drives.Dst() / "B.TXT", "b");
    std::vector<std::string> args = {"exec"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (c.settings) {
      TempDrives::Write(drives.Root() / "sumbra.ini", c.settings);
      args.insert(args.end(), {"--ini", (drives.Root() / "sumbra.ini").string()});
    }
    args.push_back("DEL D:\\B.TXT");
    CliRun run = RunCli(Args(args));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(fs::exists(Trash() / "files" / "B.TXT"));
  }
  // And --keep wins over the settings file.
  CliRun run = RunCli(Args({"exec", "--real", "--keep", "--ini",
                            (drives.Root() / "sumbra.ini").string(), "DEL D:\\B.TXT"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(fs::exists(Trash() / "files" / "B.TXT"));
}

TEST_F(CliKeepTest, AReplaceWithNoTrashFailsWithTheReasonAndKeepsTheOldFile) {
  // A plain file stands where the path to the trash needs a folder, so nothing can be created
  // beneath it, whatever user runs the test.
  TempDrives::Write(drives.Root() / "blocked", "");
  ScopedEnv blocked("XDG_DATA_HOME", (drives.Root() / "blocked" / "share").string());
  TempDrives::Write(drives.Src() / "A.TXT", "new", kApril3);
  TempDrives::Write(drives.Dst() / "A.TXT", "old", kMarch4);
  CliRun run = RunCli(Args({"exec", "--real", "REPLACE S:\\*.* D:\\"}));
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("古いファイルをごみ箱に移せません"), std::string::npos) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "old");
  // The same command passes without keeping, which shows that the missing trash alone stopped the
  // first run.
  run = RunCli(Args({"exec", "--real", "--no-keep", "REPLACE S:\\*.* D:\\"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "A.TXT"), "new");
}

// On a drive mounted read-only a delete fails for that, kept or not: the trash on the same file
// system is not what refused it.
TEST_F(CliKeepTest, ADeleteOnAReadOnlyDriveSaysItIsWriteProtected) {
  ScopedMount mount(drives.Dst(), "1m");
  if (!mount.Mounted()) GTEST_SKIP() << mount.WhyNot();
  // The file has to be written between the two mount steps: before the mount it would be hidden
  // beneath it, and after the remount the write would fail.
  TempDrives::Write(drives.Dst() / "B.TXT", "b");
  if (!mount.MakeReadOnly()) GTEST_SKIP() << "the host does not remount read-only";
  for (const char* keep : {"--keep", "--no-keep"}) {
    SCOPED_TRACE(keep);
    CliRun run = RunCli(Args({"exec", "--real", keep, "DEL D:\\B.TXT"}));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("削除できませんでした: 書き込みが禁止されています"), std::string::npos)
        << run.err;
    // Reading still works on a read-only mount. The surviving file also serves the second pass,
    // which doesn't write it again.
    EXPECT_EQ(TempDrives::Read(drives.Dst() / "B.TXT"), "b");
  }
}

}  // namespace
}  // namespace sumbra::testing
