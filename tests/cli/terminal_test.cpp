// On a terminal the program asks: the read-only prompt waits for an answer and PAUSE for
// Enter, and Ctrl-C typed there cancels. The program runs on a pseudo-terminal here.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/terminal_run.h"

namespace sumbra::testing {
namespace {

TEST_F(CliTest, ReadOnlyPromptAsksOnATerminal) {
  TempDrives::Write(drives.Src() / "B.TXT", "new", kApril3);
  TempDrives::Write(drives.Dst() / "B.TXT", "old", kMarch4);
  std::filesystem::permissions(drives.Dst() / "B.TXT", std::filesystem::perms::owner_read);

  // --answer is for runs without a terminal; here the user is asked.
  TerminalRun run(Args({"exec", "--real", "--answer", "cancel", "COPY S:\\B.TXT D:\\"}));
  ASSERT_TRUE(run.WaitFor(
      "D:\\B.TXTは読込専用ですコピーしますか はい(y)/いいえ(n)/すべて(a)/キャンセル(c)?"))
      << run.Shown();
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "B.TXT"), "old");
  run.Type("maybe\n");  // not an answer: asked again
  ASSERT_TRUE(run.WaitFor("maybe"));
  run.Type("y\n");

  EXPECT_EQ(run.Finish(), 0) << run.Shown();
  EXPECT_EQ(TempDrives::Read(drives.Dst() / "B.TXT"), "new");
}

TEST_F(CliTest, PauseWaitsForEnterOnATerminal) {
  TerminalRun run(Args({"exec", "--real", "MD D:\\ONE", "PAUSE", "MD D:\\TWO"}));
  ASSERT_TRUE(run.WaitFor("PAUSE: Enter で続けます")) << run.Shown();
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "ONE"));
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "TWO"));
  run.Type("\n");

  EXPECT_EQ(run.Finish(), 0) << run.Shown();
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "TWO"));
}

TEST_F(CliTest, CtrlCAtPauseCancelsTheRest) {
  TerminalRun run(Args({"exec", "--real", "MD D:\\ONE", "PAUSE", "MD D:\\TWO"}));
  ASSERT_TRUE(run.WaitFor("PAUSE: Enter で続けます")) << run.Shown();
  run.Type("\x03");  // the terminal turns Ctrl-C into SIGINT

  EXPECT_EQ(run.Finish(), 1) << run.Shown();
  EXPECT_TRUE(std::filesystem::is_directory(drives.Dst() / "ONE"));
  EXPECT_FALSE(std::filesystem::exists(drives.Dst() / "TWO"));
}

}  // namespace
}  // namespace sumbra::testing
