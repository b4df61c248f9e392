// What a run shows on stderr: on a terminal a progress line rewritten in place, taken away
// before anything else is written there, and only the status lines that neither it nor the
// rows show already; into a file every status line and nothing of the progress line.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/terminal_run.h"

namespace sumbra::testing {
namespace {

// What the terminal gets to take the progress line away: back to the line's start, erase it.
constexpr const char* kClear = "\r\x1b[K";
// The progress line after the first line's copy of A.TXT (two bytes).
constexpr const char* kFirstProgress = "\r1 ファイル  2 バイト";

// Each case copies S:\A.TXT with its first line; its second line then makes the program
// write to stderr while the progress line stands.
struct StderrCase {
  const char* name;
  std::vector<std::string> lines;
  std::string written;  // what the second line writes to stderr (UTF-8)
  std::string keys;     // typed once it is written
};
void PrintTo(const StderrCase& c, std::ostream* os) { *os << c.name; }

class ProgressLineTest : public CliTest, public ::testing::WithParamInterface<StderrCase> {
 protected:
  void SetUp() override {
    TempDrives::Write(drives.Src() / "A.TXT", "a\n", kMarch4);
    TempDrives::Write(drives.Src() / "B.TXT", "new", kApril3);
    TempDrives::Write(drives.Dst() / "B.TXT", "old", kMarch4);
    std::filesystem::permissions(drives.Dst() / "B.TXT", std::filesystem::perms::owner_read);
    TempDrives::Write(drives.Src() / "T" / "a.txt", "lower", kMarch4);
    TempDrives::Write(drives.Src() / "T" / "A.TXT", "upper", kMarch4);
  }

  std::vector<std::string> Exec(std::vector<std::string> options) const {
    const StderrCase& c = GetParam();
    options.insert(options.begin(), "exec");
    options.insert(options.end(), c.lines.begin(), c.lines.end());
    return Args(options);
  }
};

TEST_P(ProgressLineTest, OnATerminalItIsRewrittenAndTakenAwayBeforeOtherText) {
  const StderrCase& c = GetParam();
  const std::filesystem::path rows = drives.Root() / "rows.txt";
  TerminalRun run(Exec({"--real"}), &rows);
  ASSERT_TRUE(run.WaitFor(c.written)) << run.Shown();
  run.Type(c.keys);
  run.Finish();
  const std::string& shown = run.Shown();

  const std::size_t progress = shown.find(kFirstProgress);
  ASSERT_NE(progress, std::string::npos) << shown;
  const std::size_t written = shown.find(c.written);
  ASSERT_GT(written, progress) << shown;
  // Taken away right before the text, not overwritten by it halfway.
  EXPECT_EQ(shown.substr(written - 4, 4), kClear) << shown;
  // And not left standing at the end.
  EXPECT_GT(shown.rfind(kClear), shown.rfind(" ファイル  ")) << shown;

  // The lines of the running and the done colour are not written on a terminal: the
  // progress line and the rows show them. The terminal ends lines with CR LF.
  for (const char* repeated :
       {"実行中 - COPY S:\\A.TXT D:\\\r\n", "- コピー実行中 -\r\n", "実行中 - S:\\A.TXT\r\n",
        "1 個 2 ﾊﾞｲﾄのファイルを\r\n", "コピーしました\r\n"}) {
    EXPECT_EQ(shown.find(repeated), std::string::npos) << repeated << "\n" << shown;
  }
  // The rows lose nothing by it.
  const std::string out = TempDrives::Read(rows);
  EXPECT_NE(out.find("<COPY S:\\A.TXT D:\\>"), std::string::npos) << out;
  EXPECT_NE(out.find("1 個 2 ﾊﾞｲﾄのファイルをコピーしました"), std::string::npos) << out;
}

TEST_P(ProgressLineTest, IntoAFileEveryStatusLineStaysAndNoProgressLine) {
  const StderrCase& c = GetParam();
  CliRun run = RunCli(Exec({"--real"}), &c.keys);
  EXPECT_NE(run.err.find(c.written), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("バイト"), std::string::npos) << run.err;
  for (const char* status :
       {"実行中 - COPY S:\\A.TXT D:\\\n", "- コピー実行中 -\n", "実行中 - S:\\A.TXT\n",
        "1 個 2 ﾊﾞｲﾄのファイルを\n", "コピーしました\n"}) {
    EXPECT_NE(run.err.find(status), std::string::npos) << status << "\n" << run.err;
  }
}

TEST_P(ProgressLineTest, QuietShowsNoProgressLineButStillAsks) {
  const StderrCase& c = GetParam();
  const std::filesystem::path rows = drives.Root() / "rows.txt";
  TerminalRun run(Exec({"--real", "--quiet"}), &rows);
  ASSERT_TRUE(run.WaitFor(c.written)) << run.Shown();
  run.Type(c.keys);
  run.Finish();
  EXPECT_EQ(run.Shown().find("\x1b[K"), std::string::npos) << run.Shown();
  EXPECT_EQ(run.Shown().find(" ファイル  "), std::string::npos) << run.Shown();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProgressLineTest,
    ::testing::Values(StderrCase{"ReadOnlyPrompt",
                                 {"COPY S:\\A.TXT D:\\", "COPY S:\\B.TXT D:\\"},
                                 "D:\\B.TXTは読込専用ですコピーしますか",
                                 "n\n"},
                      StderrCase{"Pause", {"COPY S:\\A.TXT D:\\", "PAUSE", "REM"}, "PAUSE: ", "\n"},
                      StderrCase{"LeftOutNotice",
                                 {"COPY S:\\A.TXT D:\\", "COPY S:\\T\\*.* D:\\"},
                                 "大文字と小文字だけが違う名前です",
                                 ""}),
    [](const ::testing::TestParamInfo<StderrCase>& info) { return info.param.name; });

// --quiet leaves out the status lines, never what the user must know or answer.
struct QuietCase {
  const char* name;
  std::vector<std::string> args;  // the drive mappings are added
  std::vector<std::string> kept;
  std::vector<std::string> left_out;
};
void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class QuietTest : public CliTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietTest, KeepsWhatMatters) {
  const QuietCase& c = GetParam();
  TempDrives::Write(drives.Src() / "A.TXT", "a", kMarch4);
  TempDrives::Write(drives.Src() / "T" / "a.txt", "lower", kMarch4);
  TempDrives::Write(drives.Src() / "T" / "A.TXT", "upper", kMarch4);
  TempDrives::Write(drives.Dst() / "A.TXT", "old", kMarch4);
  std::filesystem::permissions(drives.Dst() / "A.TXT", std::filesystem::perms::owner_read);
  TempDrives::Write(drives.Dst() / "OLD" / "KEEP.TXT", "k", kMarch4);

  CliRun run = RunCli(Args(c.args));
  for (const std::string& text : c.kept) {
    EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  }
  for (const std::string& text : c.left_out) {
    EXPECT_EQ(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  }
  // The rows are not quieted.
  EXPECT_NE(run.out.find("<"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, QuietTest,
    ::testing::Values(
        QuietCase{"PromptAndFailureReason",
                  {"exec", "--real", "--quiet", "--answer", "cancel", "COPY S:\\A.TXT D:\\"},
                  {"D:\\A.TXTは読込専用ですコピーしますか -> cancel",
                   "D:\\A.TXTのコピーは失敗しました", "  コピーできませんでした: "},
                  {"- コピー実行中 -", "実行中 - S:\\A.TXT", "したファイルはありません"}},
        QuietCase{"LeftOutNotice",
                  {"exec", "--real", "-q", "MD D:\\T", "COPY S:\\T\\*.* D:\\T"},
                  {"残します: S:\\T\\"},
                  {"実行中 - ", "コピーしました"}},
        QuietCase{"ErrorColouredLine",
                  {"exec", "--real", "--quiet", "MD D:\\NEW", "RD D:\\OLD"},
                  {"D:\\OLD指定が違うか,ﾌｫﾙﾀﾞが空ではありません"},
                  {"を作成しました", "実行中 - "}}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sumbra::testing
