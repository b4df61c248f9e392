// A move run while another program writes into its destination: a copy changed before its
// source is deleted keeps that source, and the run tells the failure and ends with exit 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "platform/host_fs.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

// The names of S:\ in the order the program's search gives them, which is the order a run
// visits them in.
std::vector<std::string> SearchOrder(const TempDrives& drives) {
  auto dos = platform::MakeHostFs(drives.Drives());
  std::vector<std::string> names;
  platform::SearchRec rec;
  for (int found = dos->FindFirst("S:\\*.*", platform::kAttrAnyFile, rec); found == 0;
       found = dos->FindNext(rec)) {
    if (!(rec.Attr & platform::kAttrDirectory)) names.push_back(rec.Name);
  }
  dos->FindClose(rec);
  return names;
}

// Waits until name appears in the watched folder; false when the child ended first.
bool WaitForName(int watch_fd, const std::string& name, pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  alignas(inotify_event) char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    ssize_t n = ::read(watch_fd, buffer, sizeof buffer);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    if (n <= 0) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) return false;
      ::usleep(100);
    }
  }
  return false;
}

TEST_F(CliTest, AMoveKeepsTheSourceOfACopyAnotherProgramOverwrote) {
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    TempDrives::Write(drives.Src() / name, "the content of " + name, kMarch4);
  }
  const std::vector<std::string> order = SearchOrder(drives);
  ASSERT_EQ(order.size(), 10u);
  const std::string victim = order[4];
  // The last copies take a while and fill the one flush, so the other program has its turn
  // long before the deletes begin.
  TempDrives::Write(drives.Src() / order[9], std::string(64 << 20, 'x'), kMarch4);

  const int watch_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch_fd, 0);
  // A copy takes its name by a link of a nameless file or by a rename.
  ASSERT_GE(::inotify_add_watch(watch_fd, drives.Dst().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  char err_name[] = "/tmp/sumbra-cli-err-XXXXXX";
  const int err_fd = ::mkstemp(err_name);
  const pid_t pid = StartCli(Args({"exec", "--real", "MOVE S:\\*.* D:\\"}), {.err = err_fd});
  ::close(err_fd);
  const bool seen = WaitForName(watch_fd, victim, pid);
  if (seen) {
    // Held while its copy is changed, as a slow disk or a busy machine may hold it.
    ::kill(pid, SIGSTOP);
    std::fstream file(drives.Dst() / victim, std::ios::in | std::ios::out | std::ios::binary);
    file << "THE";
    file.close();
    ::kill(pid, SIGCONT);
  }
  ::close(watch_fd);
  const int exit_code = WaitForCli(pid);
  const std::string err = ReadWhole(err_name);
  fs::remove(err_name);
  ASSERT_TRUE(seen) << err;

  EXPECT_EQ(exit_code, 1) << err;
  EXPECT_NE(err.find("D:\\" + victim +
                     "の移動は失敗しました\n"
                     "  コピーできませんでした: コピー先が移動の途中で変更されました\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(TempDrives::Read(drives.Src() / victim), "the content of " + victim);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(fs::exists(drives.Src() / order[i])) << order[i];
  for (int i = 5; i < 10; ++i) EXPECT_TRUE(fs::exists(drives.Src() / order[i])) << order[i];
}

}  // namespace
}  // namespace sumbra::testing
