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
        UsageCase{"JobsZero", {"exec", "--jobs", "0", "REM"}, 2, "--jobs: Value 0 not in range"},
        UsageCase{"JobsNegative", {"exec", "--jobs", "-1", "REM"}, 2, "--jobs: Value -1"},
        UsageCase{"JobsText", {"exec", "--jobs", "many", "REM"}, 2, "--jobs: Value many"},
        UsageCase{"JobsTooMany", {"exec", "--jobs", "65", "REM"}, 2, "not in range 1 to 64"},
        UsageCase{"JobsWithoutNumber", {"exec", "REM", "--jobs"}, 2, "--jobs"},
        UsageCase{"JobsForAListing", {"list", "--jobs", "2", "S:\\"}, 2, "--jobs"},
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
        UsageCase{"JobsInRange", {"exec", "--jobs", "64", "REM"}, 0, ""},
        UsageCase{
            "FailedCheck", {"exec", "REM", "KOPY A B"}, 1, "2行目:　ｺﾏﾝﾄﾞ (KOPY) が違います"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// An argument that a message echoes is shown the way names are shown: control characters in
// caret notation and bytes that are no UTF-8 as \xNN, so a bad argument can neither retitle
// the terminal nor move its cursor.
struct EchoCase {
  const char* name;
  std::vector<std::string> args;  // the drive mappings of S: and D: are added
  std::string shown;              // what stderr shows of the argument
};
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class EchoedArgumentTest : public CliTest, public ::testing::WithParamInterface<EchoCase> {};

// Sets a terminal's title ("T") and rings its bell, when written as it stands.
constexpr char kTitleSequence[] = "\x1b]0;T\x07";
constexpr char kTitleShown[] = "^[]0;T^G";

TEST_P(EchoedArgumentTest, ShowsControlBytesVisibly) {
  const EchoCase& c = GetParam();
  CliRun run = RunCli(Args(c.args));
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
  for (char byte : run.err) {
    const auto value = static_cast<unsigned char>(byte);
    EXPECT_TRUE(value == '\n' || (value >= 0x20 && value != 0x7F)) << "byte " << int(value);
  }
  // No C1 control character (U+0080 to U+009F) and no byte that is no UTF-8 reaches stderr.
  EXPECT_EQ(run.err.find("\xC2\x9B"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\xFF'), std::string::npos) << run.err;
}

std::string WithTitle(std::string before, const char* after = "") {
  return before + kTitleSequence + after;
}
std::string TitleShown(std::string before, const char* after = "") {
  return before + kTitleShown + after;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoedArgumentTest,
    ::testing::Values(
        EchoCase{"DriveWithoutLetter",
                 {"exec", "--drive", WithTitle("S"), "REM"},
                 TitleShown("--drive \"S")},
        EchoCase{"DriveOnMissingFolder",
                 {"exec", "--drive", WithTitle("S=/nonexistent/"), "REM"},
                 TitleShown("/nonexistent/", " is not a folder")},
        EchoCase{"MissingIni",
                 {"exec", "--ini", WithTitle("/nonexistent/"), "REM"},
                 TitleShown("--ini \"/nonexistent/", "\"")},
        EchoCase{"MissingScript", {"run", WithTitle("/nonexistent/")}, TitleShown("/nonexistent/")},
        EchoCase{"ScriptOnUnknownDosPath",
                 {"run", WithTitle("S:\\NONE\\")},
                 TitleShown("SCRIPT \"S:\\NONE\\", "\"")},
        EchoCase{"LineWithoutCp932Form",
                 {"exec", WithTitle("COPY S:\\", "\xF0\x9F\x98\x80 D:\\")},
                 TitleShown("LINE 1 \"COPY S:\\", "\xF0\x9F\x98\x80 D:\\\"")},
        EchoCase{"MaskWithoutCp932Form",
                 {"list", "--mask", WithTitle("\xC2\xA5"), "S:\\"},
                 TitleShown("--mask \"\xC2\xA5", "\"")},
        EchoCase{"ListMissingDosFolder",
                 {"list", WithTitle("S:\\NONE")},
                 TitleShown("FOLDER \"S:\\NONE", "\"")},
        EchoCase{"ListHostPathOnNoDrive",
                 {"list", WithTitle("/nonexistent-folder")},
                 TitleShown("FOLDER \"/nonexistent-folder", "\"")},
        // The parser's own messages name the argument too.
        EchoCase{"BadAnswer", {"exec", "--answer", WithTitle("no"), "REM"}, kTitleShown},
        EchoCase{"UnknownOption", {"exec", WithTitle("--fast"), "REM"}, kTitleShown},
        EchoCase{"ExtraFolder", {"list", "S:\\", WithTitle("S:\\")}, kTitleShown},
        // A C1 control character (CSI, U+009B), which some terminals obey in UTF-8 too.
        EchoCase{"C1Control",
                 {"exec", "--ini",
                  "/nonexistent/\xC2\x9B"
                  "2J",
                  "REM"},
                 "/nonexistent/\\xC2\\x9B2J"},
        // A stray byte, a cut sequence, an overlong slash and a surrogate.
        EchoCase{"NoUtf8",
                 {"exec", "--ini", "/nonexistent/\xFF\xE3\x81\xC0\xAF\xED\xA0\x80", "REM"},
                 "/nonexistent/\\xFF\\xE3\\x81\\xC0\\xAF\\xED\\xA0\\x80\""}),
    [](const ::testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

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
