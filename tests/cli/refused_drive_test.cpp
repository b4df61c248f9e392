// A settings file whose Drives line holds a NUL: the drive stays unmapped, a command that
// needs it is refused before it runs, and a command that does not runs as usual.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

namespace fs = std::filesystem;

struct RefusedDriveCase {
  const char* name;
  std::vector<std::string> args;  // --ini with the settings file is added after the command
  const char* script;             // written to script.txt when not null
  int exit_code;
  const char* stderr_has;
};
void PrintTo(const RefusedDriveCase& c, std::ostream* os) { *os << c.name; }

class RefusedDriveTest : public CliTest, public ::testing::WithParamInterface<RefusedDriveCase> {
 protected:
  // S= names src/data, followed by a NUL and /sub: read shortened it would be src/data, the
  // parent of the folder meant, whose file a DEL S:\*.* would delete.
  void SetUp() override {
    TempDrives::Write(drives.Src() / "data" / "KEEP.TXT", "keep");
    TempDrives::Write(Ini(), "[Drives]\r\nS=" + (drives.Src() / "data").string() +
                                 std::string(1, '\0') + "/sub\r\nD=" + drives.Dst().string() +
                                 "\r\n");
  }
  fs::path Ini() const { return drives.Root() / "Sumbra.ini"; }
};

TEST_P(RefusedDriveTest, DriveIsNeverReachedThroughAShortenedLine) {
  const RefusedDriveCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.begin() + 1, {"--real", "--ini", Ini().string()});
  if (c.script) {
    TempDrives::Write(drives.Root() / "script.txt", c.script);
    args.push_back((drives.Root() / "script.txt").string());
  }
  CliRun run = RunCli(args);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_NE(run.err.find(c.stderr_has), std::string::npos) << run.err;
  // The refused line is told whatever the command.
  EXPECT_NE(run.err.find("line 2: holds a control byte"), std::string::npos) << run.err;
  EXPECT_EQ(TempDrives::Read(drives.Src() / "data" / "KEEP.TXT"), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedDriveTest,
    ::testing::Values(
        RefusedDriveCase{"DelOnTheDrive",
                         {"exec", "DEL S:\\*.*"},
                         nullptr,
                         2,
                         "LINE 1 uses drive S:, which is not mapped: its line in the settings "
                         "file"},
        RefusedDriveCase{"ScriptLineOnTheDrive",
                         {"run"},
                         "REM\r\nCOPY [s:\\*.*] D:\\\r\n",
                         2,
                         "LINE 2 uses drive S:"},
        RefusedDriveCase{"ListOfTheDrive", {"list", "S:\\"}, nullptr, 2, "FOLDER uses drive S:"},
        RefusedDriveCase{
            "ScriptOnTheDrive", {"run", "S:\\JOB.TXT"}, nullptr, 2, "SCRIPT uses drive S:"},
        RefusedDriveCase{"DriveOptionForTheLetter",
                         {"exec", "--drive", "s=/tmp", "REM"},
                         nullptr,
                         2,
                         "--drive uses drive S:"},
        // Commands that do not need S: run.
        RefusedDriveCase{"OtherDrive", {"exec", "MD D:\\NEW"}, nullptr, 0, ""},
        RefusedDriveCase{"CommentNamingTheDrive", {"exec", "REM S:\\ is gone"}, nullptr, 0, ""},
        RefusedDriveCase{"LineAfterEnd", {"exec", "END", "DEL S:\\*.*"}, nullptr, 0, ""}),
    [](const ::testing::TestParamInfo<RefusedDriveCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sumbra::testing
