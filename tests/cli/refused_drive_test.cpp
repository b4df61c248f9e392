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
        RefusedDriveCase{
            .name = "DelOnTheDrive",
            .args = {"exec", "DEL S:\\*.*"},
            .script = nullptr,
            .exit_code = 2,
            .stderr_has = "LINE 1 uses drive S:, which is not mapped: its line in the settings "
                          "file"},
        RefusedDriveCase{.name = "ScriptLineOnTheDrive",
                         .args = {"run"},
                         .script = "REM\r\nCOPY [s:\\*.*] D:\\\r\n",
                         .exit_code = 2,
                         .stderr_has = "LINE 2 uses drive S:"},
        RefusedDriveCase{.name = "ListOfTheDrive",
                         .args = {"list", "S:\\"},
                         .script = nullptr,
                         .exit_code = 2,
                         .stderr_has = "FOLDER uses drive S:"},
        RefusedDriveCase{.name = "ScriptOnTheDrive",
                         .args = {"run", "S:\\JOB.TXT"},
                         .script = nullptr,
                         .exit_code = 2,
                         .stderr_has = "SCRIPT uses drive S:"},
        RefusedDriveCase{.name = "DriveOptionForTheLetter",
                         .args = {"exec", "--drive", "s=/tmp", "REM"},
                         .script = nullptr,
                         .exit_code = 2,
                         .stderr_has = "--drive uses drive S:"},
        // Commands that do not need S: run.
        RefusedDriveCase{.name = "OtherDrive",
                         .args = {"exec", "MD D:\\NEW"},
                         .script = nullptr,
                         .exit_code = 0,
                         .stderr_has = ""},
        RefusedDriveCase{.name = "CommentNamingTheDrive",
                         .args = {"exec", "REM S:\\ is gone"},
                         .script = nullptr,
                         .exit_code = 0,
                         .stderr_has = ""},
        RefusedDriveCase{.name = "LineAfterEnd",
                         .args = {"exec", "END", "DEL S:\\*.*"},
                         .script = nullptr,
                         .exit_code = 0,
                         .stderr_has = ""}),
    [](const ::testing::TestParamInfo<RefusedDriveCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sumbra::testing
