// Exit codes and refusals: bad usage and unreadable input give 2 with a message that names
// the argument, before anything is run.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // the drive mappings of S: and D: are added
  int exit_code;
  const char* stderr_has;  // UTF-8, empty: not checked
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitCodeAndMessage) {
  const UsageCase& c = GetParam();
  CliRun run = RunCli(Args(c.args));
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_NE(run.err.find(c.stderr_has), std::string::npos) << run.err;
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"dst", "<dir>"}, {"src", "<dir>"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, 2, ""}, UsageCase{"UnknownCommand", {"copy"}, 2, ""},
        UsageCase{"UnknownOption", {"exec", "--fast", "REM"}, 2, "--fast"},
        UsageCase{"RealAndVirtual", {"exec", "--real", "--virtual", "REM"}, 2, "--virtual"},
        UsageCase{"RealAndDryRun", {"exec", "-n", "--real", "REM"}, 2, "--real"},
        UsageCase{"BadAnswer", {"exec", "--answer", "maybe", "REM"}, 2, "--answer"},
        UsageCase{"BadFormat", {"exec", "--format", "csv", "REM"}, 2, "--format"},
        UsageCase{"ListBadSort", {"list", "--sort", "colour", "S:\\"}, 2, "--sort"},
        UsageCase{"ListAttrOutOfRange", {"list", "--attr", "64", "S:\\"}, 2, "--attr"},
        UsageCase{"RunWithoutScript", {"run"}, 2, "SCRIPT"},
        UsageCase{"ExecWithoutLines", {"exec"}, 2, "LINE"},
        UsageCase{
            "MissingScriptFile", {"run", "/nonexistent/script.txt"}, 2, "/nonexistent/script.txt"},
        UsageCase{"ScriptIsFolder", {"run", "/tmp"}, 2, "/tmp"},
        UsageCase{"ScriptOnUnknownDosPath", {"run", "S:\\NONE\\A.TXT"}, 2, "SCRIPT"},
        // U+1F600 and U+00A5 (the yen sign, which must not turn into a backslash) have no
        // CP932 form.
        UsageCase{
            "LineWithoutCp932Form", {"exec", "REM", "COPY S:\\\xF0\x9F\x98\x80 D:\\"}, 2, "LINE 2"},
        UsageCase{"LineWithYenSign", {"exec", "MD D:\\\xC2\xA5"}, 2, "LINE 1"},
        UsageCase{"MaskWithoutCp932Form", {"list", "--mask", "\xC2\xA5.TXT", "S:\\"}, 2, "--mask"},
        UsageCase{"DriveWithoutLetter", {"--drive", "1=/tmp", "exec", "REM"}, 2, "--drive"},
        UsageCase{"DriveOnMissingFolder",
                  {"--drive", "Q=/nonexistent", "exec", "REM"},
                  2,
                  "/nonexistent"},
        UsageCase{"MissingIni", {"--ini", "/nonexistent/Sumbra.ini", "exec", "REM"}, 2, "--ini"},
        UsageCase{"ListMissingFolder", {"list", "S:\\NONE"}, 2, "FOLDER"},
        UsageCase{"ListHostPathOnNoDrive", {"list", "/nonexistent-folder"}, 2, "FOLDER"},
        // Good usage that the script itself ends: 0 when it runs to its end, 1 when a check
        // fails.
        UsageCase{"CommentOnly", {"exec", "REM nothing to do"}, 0, ""},
        UsageCase{
            "FailedCheck", {"exec", "REM", "KOPY A B"}, 1, "2行目:　ｺﾏﾝﾄﾞ (KOPY) が違います"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST_F(CliTest, HelpExitsZeroAndNamesTheCommands) {
  CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  for (const char* word : {"run", "exec", "list", "--real", "--virtual", "--dry-run", "--quiet",
                           "--ini", "--drive", "--answer", "--format"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace sumbra::testing
