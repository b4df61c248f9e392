// --jobs and the settings file's Option/Jobs: any number of workers gives the same rows and
// the same files; the option is offered where files are copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

// Runs the same XCOPY with one worker, eight, a count from the settings file and no count given,
// and expects the same output and the same file tree each time. The first run's output and tree
// become the reference for the later ones, so the destination is emptied before every run. A
// second test looks for the option in the help texts.
class CliJobsTest : public CliTest {};

TEST_F(CliJobsTest, AnyNumberOfWorkersCopiesAsOneFileAfterTheOther) {
  for (int i = 0; i < 12; ++i) {
    // i % 3 spreads the files over SUB0 to SUB2 and i * 300 gives sizes from 0 to 3300 bytes: F7
    // lands in SUB1 with 2100 bytes, F0 is empty.
    TempDrives::Write(drives.Src() / ("SUB" + std::to_string(i % 3)) / ("F" + std::to_string(i)),
                      std::string(static_cast<std::size_t>(i) * 300, 'x'), kMarch4 + 2 * i);
  }
  TempDrives::Write(drives.Root() / "jobs.ini", "[Option]\nJobs=3\n");
  const std::string ini = (drives.Root() / "jobs.ini").string();
  const std::vector<std::vector<std::string>> ways = {
      {"exec", "--real", "--no-keep", "--jobs", "1"},
      {"exec", "--real", "--no-keep", "--jobs", "8"},
      {"exec", "--real", "--no-keep", "--ini", ini},
      {"exec", "--real", "--no-keep"}};
  std::string first_out;
  std::map<std::string, std::string> first_tree;
  for (std::vector<std::string> args : ways) {
    std::filesystem::remove_all(drives.Dst());
    std::filesystem::create_directory(drives.Dst());
    args.insert(args.end(), {"--format", "tsv", "XCOPY S:\\*.* D:\\"});
    CliRun run = RunCli(Args(args));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    if (first_out.empty()) {
      first_out = run.out;
      first_tree = Tree();
      EXPECT_EQ(run.OutLines().size(), 14u) << "the line, 12 files, the summary\n" << run.out;
    }
    // args[4] exists in the shortest way too, because --format was inserted above: there it is
    // "tsv", elsewhere the worker count or the settings file.
    EXPECT_EQ(run.out, first_out) << args[4];
    EXPECT_EQ(Tree(), first_tree) << args[4];
  }
}

TEST_F(CliJobsTest, TheHelpOfTheCopyingCommandsTellsOfIt) {
  for (const char* command : {"run", "exec"}) {
    CliRun run = RunCli({command, "--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("--jobs N"), std::string::npos) << command << "\n" << run.out;
  }
  EXPECT_NE(RunCli({"--help"}).out.find("--jobs N"), std::string::npos);
}

}  // namespace
}  // namespace sumbra::testing
