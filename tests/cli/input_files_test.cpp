// Input that is no script or settings file: a FIFO, an endless device, a folder, a file too
// large to be a script. Each ends with exit 2 and a message, never a hang or an abort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

void MakeSparse(const fs::path& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

struct InputCase {
  const char* name;
  const char* option;  // "run" for the script, "--ini" for the settings file
  std::function<fs::path(const fs::path& folder)> make;
  const char* stderr_has;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

fs::path Fifo(const fs::path& folder) {
  const fs::path path = folder / "pipe.txt";
  EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
  return path;
}

fs::path Folder(const fs::path& folder) {
  fs::create_directory(folder / "folder.txt");
  return folder / "folder.txt";
}

class InputFileTest : public CliTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputFileTest, RefusedWithExitTwoAndAMessage) {
  const InputCase& c = GetParam();
  const fs::path input = c.make(drives.Root());
  std::vector<std::string> args;
  if (std::string(c.option) == "run") {
    args = Args({"run", "--real", input.string()});
  } else {
    args = Args({"exec", "--real", "--ini", input.string(), "MD D:\\NEW"});
  }
  CliRun run = RunCli(args);
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_NE(run.err.find(input.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.stderr_has), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(drives.Dst() / "NEW"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InputFileTest,
    ::testing::Values(InputCase{"ScriptFifo", "run", Fifo, "no regular file"},
                      InputCase{"ScriptEndlessDevice", "run",
                                [](const fs::path&) { return fs::path("/dev/zero"); },
                                "no regular file"},
                      InputCase{"ScriptFolder", "run", Folder, "it is a folder"},
                      InputCase{"ScriptOver64MiB", "run",
                                [](const fs::path& folder) {
                                  MakeSparse(folder / "huge.txt", (off_t{64} << 20) + 1);
                                  return folder / "huge.txt";
                                },
                                "larger than 64 MiB"},
                      InputCase{"IniFifo", "--ini", Fifo, "no regular file"},
                      InputCase{"IniEndlessDevice", "--ini",
                                [](const fs::path&) { return fs::path("/dev/zero"); },
                                "no regular file"},
                      InputCase{"IniFolder", "--ini", Folder, "it is a folder"}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

TEST_F(CliTest, ScriptOfExactly64MiBIsTaken) {
  // One line of NUL bytes: no command, so the run passes without touching anything.
  MakeSparse(drives.Root() / "edge.txt", off_t{64} << 20);
  CliRun run = RunCli(Args({"run", (drives.Root() / "edge.txt").string()}));
  EXPECT_NE(run.exit_code, 2) << run.err;
  EXPECT_EQ(run.err.find("larger than"), std::string::npos) << run.err;
}

// Runs sumbra-cli with its address space limited to bytes, so that a large allocation fails.
CliRun RunWithMemoryLimit(std::vector<std::string> args, rlim_t bytes) {
  const fs::path err_file =
      fs::temp_directory_path() / ("sumbra-cli-err-" + std::to_string(::getpid()));
  const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = StartCli(std::move(args), {.err = err_fd, .address_space = bytes});
  ::close(err_fd);
  CliRun run;
  run.exit_code = WaitForCli(pid);
  run.err = ReadWhole(err_file);
  fs::remove(err_file);
  return run;
}

TEST_F(CliTest, MemoryRunningOutEndsWithAMessageNotAnAbort) {
#ifdef __SANITIZE_ADDRESS__
  // The address sanitizer reserves terabytes of address space at start, so no program built
  // with it can run under a limit of the address space.
  GTEST_SKIP() << "an address space limit cannot hold a program built with AddressSanitizer";
#endif
  // A script of 60 MiB in one line is read whole and split; under a 100 MiB address space
  // one of those allocations fails.
  MakeSparse(drives.Root() / "big.txt", off_t{60} << 20);
  CliRun run =
      RunWithMemoryLimit(Args({"run", (drives.Root() / "big.txt").string()}), rlim_t{100} << 20);
  EXPECT_EQ(run.exit_code, 2) << "status -1 is a signal such as the abort; " << run.err;
  EXPECT_NE(run.err.find("sumbra-cli: メモリが足りないので中止しました"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace sumbra::testing
