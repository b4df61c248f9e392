// Rows into a file or a pipe are written in blocks, never at the cost of their order against
// stderr: a log that takes both streams reads as the run went.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

// sumbra-cli with stdout and stderr into one file, as "> log 2>&1" does.
std::string MergedLog(std::vector<std::string> args, const std::filesystem::path& log) {
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (log_fd < 0) throw std::runtime_error("cannot make " + log.string());
  const pid_t pid = StartCli(std::move(args), {.out = log_fd, .err = log_fd});
  ::close(log_fd);
  WaitForCli(pid);
  return ReadWhole(log);
}

struct OrderCase {
  const char* name;
  std::vector<std::string> options;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class OutputOrderTest : public CliTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OutputOrderTest, RowsComeBeforeTheQuestionAfterThem) {
  // In one folder: A.TXT is copied, then B.TXT meets a read-only file and is asked about.
  TempDrives::Write(drives.Src() / "A.TXT", "a", kMarch4);
  TempDrives::Write(drives.Src() / "B.TXT", "new", kApril3);
  TempDrives::Write(drives.Dst() / "B.TXT", "old", kMarch4);
  std::filesystem::permissions(drives.Dst() / "B.TXT", std::filesystem::perms::owner_read);
  std::vector<std::string> args = {"exec", "--real", "--answer", "no", "--format", "tsv"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("COPY S:\\*.TXT D:\\");

  const std::string log = MergedLog(Args(args), drives.Root() / "log.txt");

  const std::size_t row = log.find("S:\\A.TXT\t21-03-04 05:06");
  const std::size_t question = log.find("D:\\B.TXTは読込専用ですコピーしますか -> no");
  const std::size_t summary = log.find("1 個 1 ﾊﾞｲﾄのファイルをコピーしました\t");
  ASSERT_NE(row, std::string::npos) << log;
  ASSERT_NE(question, std::string::npos) << log;
  ASSERT_NE(summary, std::string::npos) << log;
  EXPECT_LT(log.find("<COPY S:\\*.TXT D:\\>"), row) << log;
  EXPECT_LT(row, question) << log;
  EXPECT_LT(question, summary) << log;
}

INSTANTIATE_TEST_SUITE_P(Runs, OutputOrderTest,
                         ::testing::Values(OrderCase{"StatusLines", {}},
                                           OrderCase{"Quiet", {"--quiet"}}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace sumbra::testing
