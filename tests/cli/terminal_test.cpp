// On a terminal the program asks: the read-only prompt waits for an answer and PAUSE for
// Enter, and Ctrl-C typed there cancels. The program runs on a pseudo-terminal here.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>

#include <chrono>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

// sumbra-cli with a pseudo-terminal as its stdin, stdout and stderr.
class TerminalRun {
 public:
  explicit TerminalRun(std::vector<std::string> args) {
    std::vector<char*> argv = ArgvOf(args);
    ChildEnvironment env;
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execve(argv[0], argv.data(), env.Get());
      ::_exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
  }
  ~TerminalRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads what the program shows until text appears; false when it ends first. The limit
  // only keeps a broken build from hanging the test run.
  bool WaitFor(const std::string& text) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > limit || !ReadSome()) return false;
    }
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads to the end and returns the exit code.
  int Finish() {
    while (ReadSome()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return ExitCodeOf(status);
  }
  const std::string& Shown() const { return shown_; }

 private:
  bool ReadSome() {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, 20000) <= 0) return false;
    char buffer[1024];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    shown_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string shown_;
};

TEST_F(CliTest, ReadOnlyPromptAsksOnATerminal) {
  TempDrives::Write(drives.Src() / "B.TXT", "new", kApril3);
  TempDrives::Write(drives.Dst() / "B.TXT", "old", kMarch4);
  std::filesystem::permissions(drives.Dst() / "B.TXT", std::filesystem::perms::owner_read);

  // --answer is for runs without a terminal; here the user is asked.
  TerminalRun run(Args({"exec", "--real", "--answer", "cancel", "COPY S:\\B.TXT D:\\"}));
  ASSERT_TRUE(run.WaitFor("D:\\B.TXTは読込専用ですコピーしますか はい(y)/いいえ(n)/すべて(a)/キャンセル(c)?"))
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
