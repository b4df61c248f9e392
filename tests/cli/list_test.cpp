// The folder listing through the program: rows sorted as asked, the summary row that the
// listing writes in place, the mask and attribute options, host and DOS folder names.
#include <gtest/gtest.h>

#include "cli/cli_fixture.h"

namespace sumbra::testing {
namespace {

using Lines = std::vector<std::string>;

// Lays out four files on S: whose sizes and dates give each sort its own result: by name A, B, C;
// by date B, C, A, since B and C share a date; by size C, B, A. The three visible files hold 7, 5
// and 1 bytes, 13 in all, and the hidden one adds 6. The summary rows depend on these numbers, so
// changing a content string here changes expected rows below.
class ListTest : public CliTest {
 protected:
  void SetUp() override {
    TempDrives::Write(drives.Src() / "b.txt", "12345", kMarch4);
    TempDrives::Write(drives.Src() / "A.TXT", "1234567", kApril3);
    TempDrives::Write(drives.Src() / "C.DAT", "1", kMarch4);
    TempDrives::Write(drives.Src() / ".hidden", "secret", kMarch4);
  }
};

// The options go between the fixed arguments and the folder; rows is the whole of stdout in order,
// with the summary row last.
struct ListCase {
  const char* name;
  std::vector<std::string> options;
  Lines rows;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure, not
// its raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListOrderTest : public ListTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListOrderTest, TsvRowsAndSummary) {
  std::vector<std::string> args = {"list", "--format", "tsv"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("s:\\");

  CliRun run = RunCli(Args(args));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Compares the whole list, so a missing row, an extra line or a wrong order each fails.
  EXPECT_EQ(run.OutLines(), GetParam().rows);
}

// A row is four cells split by tabs: the upper-cased DOS name, the date, the size right-aligned in
// twelve places filled with dashes, and three attribute places. The host's b.txt is therefore
// expected as B.TXT.
const char* const kA = "S:\\A.TXT\t21-04-03 05:06\t-----------7\t   ";
const char* const kB = "S:\\B.TXT\t21-03-04 05:06\t-----------5\t   ";
const char* const kC = "S:\\C.DAT\t21-03-04 05:06\t-----------1\t   ";
const char* const kHidden = "S:\\.HIDDEN\t21-03-04 05:06\t-----------6\t H ";

// The summary counts just the rows shown: the mask leaves 7 + 5 = 12 bytes, and the hidden file
// raises 13 to 19. A mask that matches nothing is no error: the run still ends with 0 and prints a
// summary of zero files.
INSTANTIATE_TEST_SUITE_P(
    Orders, ListOrderTest,
    ::testing::Values(
        ListCase{"ByName", {}, {kA, kB, kC, "3 個 13 ﾊﾞｲﾄのファイルがあります\t\t\t"}},
        // Ties keep the search order (B before C, by name).
        ListCase{
            "ByDate", {"--sort", "date"}, {kB, kC, kA, "3 個 13 ﾊﾞｲﾄのファイルがあります\t\t\t"}},
        ListCase{
            "BySize", {"--sort", "size"}, {kC, kB, kA, "3 個 13 ﾊﾞｲﾄのファイルがあります\t\t\t"}},
        ListCase{"Mask", {"--mask", "*.txt"}, {kA, kB, "2 個 12 ﾊﾞｲﾄのファイルがあります\t\t\t"}},
        ListCase{"HiddenWithAttr",
                 {"--attr", "34"},
                 {kHidden, kA, kB, kC, "4 個 19 ﾊﾞｲﾄのファイルがあります\t\t\t"}},
        ListCase{"NothingMatches", {"--mask", "*.XYZ"}, {"0 個 0 ﾊﾞｲﾄのファイルがあります\t\t\t"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// No --sort is given, so the order can come only from the settings file; SortOrder=2 must give the
// same rows as --sort size.
TEST_F(ListTest, SortOrderFromTheSettingsFile) {
  TempDrives::Write(drives.Root() / "Sumbra.ini", "[Option]\r\nSortOrder=2\r\n");

  CliRun run = RunCli(
      Args({"list", "--format", "tsv", "--ini", (drives.Root() / "Sumbra.ini").string(), "S:\\"}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.OutLines(), (Lines{kC, kB, kA, "3 個 13 ﾊﾞｲﾄのファイルがあります\t\t\t"}));
}

TEST_F(ListTest, HostFolderIsListedUnderItsDrive) {
  std::filesystem::create_directories(drives.Src() / "表示");
  TempDrives::Write(drives.Src() / "表示" / "x.txt", "xy", kMarch4);

  // The argument is a host path, yet the row has to name the file under S:, the drive mapped to
  // the folder above it.
  CliRun run = RunCli(Args({"list", "--format", "tsv", (drives.Src() / "表示").string()}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.OutLines(), (Lines{"S:\\表示\\X.TXT\t21-03-04 05:06\t-----------2\t   ",
                                   "1 個 2 ﾊﾞｲﾄのファイルがあります\t\t\t"}));
}

TEST_F(ListTest, HostFolderWithoutADosNameIsRefused) {
  // U+1F600 has no CP932 form, so no DOS path can name this folder.
  std::filesystem::create_directories(drives.Src() / "\xF0\x9F\x98\x80");

  CliRun run = RunCli(Args({"list", (drives.Src() / "\xF0\x9F\x98\x80").string()}));

  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("FOLDER"), std::string::npos) << run.err;
  // The refusal comes before any output, so not even a summary row is printed.
  EXPECT_EQ(run.out, "");
}

TEST_F(ListTest, TextColumnsAreAligned) {
  std::filesystem::create_directories(drives.Src() / "表示");
  TempDrives::Write(drives.Src() / "表示" / "x.txt", "xy", kMarch4);
  // A second name of another length, so that the columns line up only if the names are padded.
  TempDrives::Write(drives.Src() / "表示" / "longer-name.txt", "xyz", kMarch4);

  CliRun run = RunCli(Args({"list", "S:\\表示"}));

  EXPECT_EQ(run.exit_code, 0) << run.err;
  Lines lines = run.OutLines();
  // Title, two rows and summary; the checks below index all four, so the test must stop here if
  // one is missing.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // Display columns: a double-byte character is two cells wide, as in a terminal.
  auto column_of = [](const std::string& line, const std::string& part) {
    std::size_t at = line.find(part);
    std::size_t cells = 0;
    for (std::size_t i = 0; i < at;) {
      auto byte = static_cast<unsigned char>(line[i]);
      // The lead byte of a UTF-8 character tells its length: 0xE6, which starts 日, gives 3.
      std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      // Half-width katakana (U+FF61..U+FF9F, EF BD A1..EF BE 9F) are one cell.
      bool half_width = length == 3 && byte == 0xEF &&
                        (static_cast<unsigned char>(line[i + 1]) == 0xBD ||
                         static_cast<unsigned char>(line[i + 1]) == 0xBE);
      // ファイル名 is 15 bytes but 10 cells, while a half-width ﾊ is 3 bytes and one cell.
      cells += length == 1 || half_width ? 1 : 2;
      i += length;
    }
    return at == std::string::npos ? std::string::npos : cells;
  };
  EXPECT_EQ(lines[0].rfind("ファイル名", 0), 0u) << "a title line first";
  EXPECT_EQ(column_of(lines[1], "21-03-04 05:06"), column_of(lines[2], "21-03-04 05:06"));
  // Neither the dates nor the names hold four dashes in a row, so the match is the fill of the
  // size column.
  EXPECT_EQ(column_of(lines[1], "----"), column_of(lines[2], "----"));
  EXPECT_EQ(column_of(lines[0], "日付け"), column_of(lines[1], "21-03-04 05:06"));
  EXPECT_EQ(lines[3], "2 個 5 ﾊﾞｲﾄのファイルがあります");
}

}  // namespace
}  // namespace sumbra::testing
