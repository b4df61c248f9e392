// Ctrl-C is Cancel, and so are SIGTERM and SIGHUP: the pass stops after the file in hand and still
// writes its summary.
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

class InterruptTest : public CliTest, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptTest, StopsThePassAndKeepsTheSummary) {
  // The run cannot end on its own: its rows are many times what the smallest pipe holds, and
  // nothing is read from the pipe until the interrupt has been sent.
  constexpr int kFiles = 5000;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    TempDrives::Write(drives.Src() / name, "x", kMarch4);
  }
  int out_pipe[2];
  ASSERT_EQ(::pipe(out_pipe), 0);
  ::fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
  const pid_t pid = StartCli(Args({"exec", "--virtual", "--format", "tsv", "COPY S:\\*.TXT D:\\"}),
                             {.out = out_pipe[1], .close_in_child = {out_pipe[0]}});
  ::close(out_pipe[1]);

  // The script line and the first file's row: the pass is under way.
  std::string out;
  char byte = 0;
  for (int rows = 0; rows < 2 && ::read(out_pipe[0], &byte, 1) == 1;) {
    out += byte;
    if (byte == '\n') ++rows;
  }
  ::kill(pid, GetParam());
  char buffer[4096];
  for (ssize_t n; (n = ::read(out_pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(out_pipe[0]);

  EXPECT_EQ(WaitForCli(pid), 1);
  CliRun run;
  run.out = out;
  std::vector<std::string> lines = run.OutLines();
  ASSERT_GE(lines.size(), 4u) << out;
  EXPECT_EQ(lines.front(), "<COPY S:\\*.TXT D:\\>\t\t\t");
  const int files_done = static_cast<int>(lines.size()) - 3;
  EXPECT_GE(files_done, 1);
  EXPECT_LT(files_done, kFiles);
  for (int i = 0; i < files_done; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "S:\\F%04d.TXT\t21-03-04 05:06\t-----------1\t   ", i);
    EXPECT_EQ(lines[1 + i], row);
  }
  const std::string count = std::to_string(files_done);
  std::string bytes = count;  // one byte per file, grouped by three
  for (int at = static_cast<int>(bytes.size()) - 3; at > 0; at -= 3) bytes.insert(at, ",");
  EXPECT_EQ(lines[lines.size() - 2],
            count + " 個 " + bytes + " ﾊﾞｲﾄのファイルを仮想コピーしました\t\t\t");
  EXPECT_EQ(lines.back(), "1行目:(COPY S:\\*.TXT D:\\で実行を中止しました\t\t\t");
}

TEST_F(CliTest, ClosedOutputStopsTheRun) {
  // Nobody reads the rows (a pipeline whose reader has gone): files must not go on being
  // changed without a report.
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) TempDrives::Write(drives.Src() / name, "x");
  int out_pipe[2];
  ASSERT_EQ(::pipe(out_pipe), 0);
  ::close(out_pipe[0]);
  const pid_t pid = StartCli(Args({"exec", "--real", "MOVE S:\\*.TXT D:\\"}), {.out = out_pipe[1]});
  ::close(out_pipe[1]);

  EXPECT_EQ(WaitForCli(pid), 1);
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"dst", "<dir>"},
                                                        {"src", "<dir>"},
                                                        {"src/A.TXT", "x"},
                                                        {"src/B.TXT", "x"},
                                                        {"src/C.TXT", "x"}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "SIG" + std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace sumbra::testing
