/*
 * Lists folders with DirectoryDisp over temporary folders that act as drives S: and D:, then reads
 * the outcome back from the session's result table and state. The tests write files through host
 * paths, list them through DOS paths and compare the text in the table's cells. ResultRow ties the
 * two sides together: after a listing it stands on the summary row, so the listed paths are the
 * rows above it. Two parameterized suites reuse the same fixture for the sort orders and the
 * attribute masks.
 */
#include "results/directory_disp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "results/result_log.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra {
namespace {

using testing::ToCp932;

using testing::TempDrives;

// Seconds since 1970 of a local date-time, as the packed form is local time.
long long LocalTime(int year, int month, int day, int hour, int minute) {
  // std::tm counts years from 1900 and months from 0, so November 1997 goes in as 97 and 10.
  // Seconds stay 0 from the initializer.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // -1 lets mktime work out whether daylight saving holds on that date. The 0 left by the
  // initializer would claim standard time and could shift a summer time by an hour.
  tm.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&tm));
}

// Base time for files that must share one minute: offsets below 60 seconds still show as 12:00.
const long long kNoon = LocalTime(2021, 6, 1, 12, 0);

// Member order matters here. The session refers to the file system and the host, so both are
// declared before it and destroyed after it. googletest builds a new fixture for each test, so no
// rows or settings carry over from one test to the next.
class DirectoryDispTest : public ::testing::Test {
 protected:
  // Column 0 of rows 1 to ResultRow - 1: the listed paths in table order.
  std::vector<std::string> ListedPaths() const {
    // Row 0 holds the column titles and ResultRow holds the summary, so both are left out. With
    // ResultRow at 1 the result is an empty list.
    std::vector<std::string> paths;
    for (int row = 1; row < s.state.ResultRow; ++row)
      paths.push_back(s.results.Cell(kNameColumn, row));
    return paths;
  }
  // Right only straight after a listing, while ResultRow still stands on the summary.
  // AddResultLine moves the cursor on, and this would then read the row below.
  std::string Summary() const { return s.results.Cell(kNameColumn, s.state.ResultRow); }
  // The table holds CP932 bytes while this source is UTF-8, so expected Japanese text goes through
  // ToCp932 first.
  static std::string Count(int files) { return std::to_string(files) + ToCp932(" 個 "); }
  // The byte total comes in as finished text, so each test spells out the grouping it expects,
  // such as 1,500.
  static std::string SummaryOf(int files, const std::string& bytes) {
    return Count(files) + bytes + ToCp932(" ﾊﾞｲﾄのファイルがあります");
  }

  TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *fs_backend;
  testing::TestHost host;
  Session s{fs, host};
  // Times the table was handed over to be shown (the results window came up).
  int results_shown = 0;
  // The callback captures this and raises results_shown, so it is declared after both the counter
  // and the session, and is destroyed before them.
  ResultTable::ShowSubscription shown_watch = s.results.SubscribeShow([this] { ++results_shown; });
};

TEST_F(DirectoryDispTest, OneFileGivesOneRowAndTheSummaryBelowIt) {
  TempDrives::Write(drives.Src() / "one.txt", "12345", LocalTime(1997, 11, 3, 9, 5));

  DirectoryDisp(s, "S:\\");

  ASSERT_EQ(ListedPaths(), std::vector<std::string>{"S:\\ONE.TXT"});
  EXPECT_EQ(s.results.Cell(kDateColumn, 1), "97-11-03 09:05");
  // The size is padded with dashes to twelve characters: eleven dashes and one digit.
  EXPECT_EQ(s.results.Cell(kSizeColumn, 1), "-----------5");
  EXPECT_EQ(s.results.Cell(kAttrColumn, 1), "   ");
  EXPECT_EQ(s.state.ResultRow, 2) << "the summary row is not counted";
  EXPECT_EQ(Summary(), SummaryOf(1, "5"));
  // Titles in row 0, the file in row 1, the summary in row 2 and one empty row below make 4.
  EXPECT_EQ(s.results.RowCount(), 4);
  EXPECT_EQ(results_shown, 1);
  EXPECT_EQ(s.state.TotalBytes, 5);
}

TEST_F(DirectoryDispTest, ByteTotalIsGroupedAndZeroIsWrittenAsZero) {
  TempDrives::Write(drives.Src() / "big" / "a.bin", std::string(1500, 'x'));
  TempDrives::Write(drives.Src() / "empty" / "a.bin", "");
  TempDrives::Write(drives.Src() / "empty" / "b.bin", "");

  DirectoryDisp(s, "S:\\BIG");
  EXPECT_EQ(Summary(), SummaryOf(1, "1,500"));

  // The same session lists again, so this also shows that the total starts afresh: bytes kept from
  // the first listing would give 1,500 here. FormatTotal turns a total of 0 into an empty text,
  // yet the summary has to read 0.
  DirectoryDisp(s, "S:\\EMPTY");
  EXPECT_EQ(Summary(), SummaryOf(2, "0"));
}

TEST_F(DirectoryDispTest, NothingFoundLeavesTheSummaryInRowOne) {
  std::filesystem::create_directories(drives.Src() / "void");
  // An empty folder and one that does not exist must give the same result: no error, just a
  // summary of zero files.
  for (const char* folder : {"S:\\VOID", "S:\\MISSING"}) {
    SCOPED_TRACE(folder);
    DirectoryDisp(s, folder);
    EXPECT_EQ(s.state.ResultRow, 1);
    EXPECT_EQ(s.results.Cell(kNameColumn, 1), SummaryOf(0, "0"));
    // Titles, the summary in row 1 and one empty row.
    EXPECT_EQ(s.results.RowCount(), 3);
  }
  // The next clear leaves that row to be written over.
  ClearResults(s);
  EXPECT_NE(s.results.Cell(kNameColumn, 1), "");
  AddResultLine(s, "next");
  EXPECT_EQ(s.results.Cell(kNameColumn, 1), "next");
}

TEST_F(DirectoryDispTest, ALongerListingLeavesNothingBehindAShorterOne) {
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    TempDrives::Write(drives.Src() / "many" / name, "x");
  }
  TempDrives::Write(drives.Src() / "few" / "z", "x");
  DirectoryDisp(s, "S:\\MANY");
  DirectoryDisp(s, "S:\\FEW");

  EXPECT_EQ(ListedPaths(), std::vector<std::string>{"S:\\FEW\\Z"});
  EXPECT_EQ(s.results.Cell(kNameColumn, 2), SummaryOf(1, "1"));
  // The long listing used rows 1 to 5 for files and row 6 for its summary. The short one fills
  // rows 1 and 2, so rows 3 to 6 would show old text if the table were not cleared first.
  for (int row = 3; row <= 6; ++row) {
    for (int column = 0; column < ResultTable::kColumns; ++column) {
      EXPECT_EQ(s.results.Cell(column, row), "") << "row " << row;
    }
  }
}

TEST_F(DirectoryDispTest, FolderTextIsUpperCasedAndGetsOneBackslash) {
  TempDrives::Write(drives.Dst() / "a.txt", "x");
  TempDrives::Write(drives.Dst() / "data" / "a.txt", "x");
  // Upper-casing byte by byte would turn 0x83 0x61 into 0x83 0x41, which is ア. The expected path
  // shows the double-byte character kept whole while the plain a after it becomes A.
  TempDrives::Write(drives.Dst() / "data" / u8"ヂa.txt", "x");
  TempDrives::Write(drives.Src() / u8"一覧表" / "x.txt", "x");

  DirectoryDisp(s, "D:\\");
  // The folder DATA lies in the same root but is not listed, as no directory bit is asked for
  // here.
  EXPECT_EQ(ListedPaths(), (std::vector<std::string>{"D:\\A.TXT"})) << "no second backslash";

  // The trail byte of ヂ is 'a' (0x83 0x61) and stays as it is.
  DirectoryDisp(s, "d:\\data");
  EXPECT_EQ(ListedPaths(),
            (std::vector<std::string>{"D:\\DATA\\A.TXT", ToCp932("D:\\DATA\\ヂA.TXT")}));

  // 表 ends in the byte 0x5C: the folder still needs its own backslash.
  DirectoryDisp(s, ToCp932("S:\\一覧表"));
  // A test of the last byte alone would take 0x5C for a separator and join folder and name without
  // one.
  EXPECT_EQ(ListedPaths(), (std::vector<std::string>{ToCp932("S:\\一覧表\\X.TXT")}));
}

TEST_F(DirectoryDispTest, DestinationListingUsesTheSourceMask) {
  TempDrives::Write(drives.Dst() / "a.txt", "x");
  TempDrives::Write(drives.Dst() / "b.doc", "x");
  host.mask = "*.TXT";

  DirectoryDisp(s, "D:\\");

  EXPECT_EQ(ListedPaths(), std::vector<std::string>{"D:\\A.TXT"});
  EXPECT_EQ(s.state.WorkText, Count(1)) << "WorkText ends holding the count text";
}

TEST_F(DirectoryDispTest, LeavesStatusLinesAndRecentListAlone) {
  TempDrives::Write(drives.Src() / "a.txt", "x");
  s.status.Set(kPassLine, StatusColor::Done, "done");
  AddRecent(s, "recent");
  DirectoryDisp(s, "S:\\");
  EXPECT_EQ(s.status.Label(kPassLine).Text, "done");
  EXPECT_EQ(s.status.Label(kPassLine).Color, StatusColor::Done);
  // Comparing the whole list shows that the listing neither adds a line nor clears the old one.
  EXPECT_EQ(s.recent.Lines(), std::vector<std::string>{"recent"});
}

// A.TXT is of 2000, read-only and small; B.TXT of 1999 with no bits; C.TXT of 1998, hidden
// and large. Each order puts them differently.
struct SortCase {
  // A plain int, so that values outside the named sort constants can be passed too.
  int sort_order;
  std::vector<std::string> names;
};

// googletest finds PrintTo through the argument's namespace. Without it a failing case would be
// printed as raw bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << "SortOrder " << c.sort_order; }

class ListingSort : public DirectoryDispTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(ListingSort, OrdersByTheChosenText) {
  // The sizes 20, 300 and 1000 have different digit counts on purpose: as bare text 1000 would
  // sort before 20, while the padded forms sort by value.
  TempDrives::Write(drives.Src() / "a.txt", std::string(20, 'a'), LocalTime(2000, 1, 1, 0, 0));
  TempDrives::Write(drives.Src() / "b.txt", std::string(300, 'b'), LocalTime(1999, 12, 31, 23, 59));
  TempDrives::Write(drives.Src() / "c.txt", std::string(1000, 'c'), LocalTime(1998, 5, 5, 12, 0));
  ASSERT_TRUE(fs.FileSetAttr("S:\\A.TXT", platform::kAttrReadOnly));
  ASSERT_TRUE(fs.FileSetAttr("S:\\C.TXT", platform::kAttrHidden));
  // Without the hidden bit C.TXT would be missing from the listing, whatever the order.
  s.state.AttrMask = platform::kAttrHidden | platform::kAttrArchive;
  s.state.SortOrder = GetParam().sort_order;

  DirectoryDisp(s, "S:\\");

  std::vector<std::string> expected;
  for (const auto& name : GetParam().names) expected.push_back("S:\\" + name);
  EXPECT_EQ(ListedPaths(), expected);
  EXPECT_EQ(s.state.SortOrder, GetParam().sort_order) << "the setting is kept as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ListingSort,
    ::testing::Values(SortCase{kSortByName, {"A.TXT", "B.TXT", "C.TXT"}},
                      // Two-digit years: 00- sorts before 98- and 99-.
                      SortCase{kSortByDate, {"A.TXT", "C.TXT", "B.TXT"}},
                      // Dashes sort below digits, so sizes come in numeric order.
                      SortCase{kSortBySize, {"A.TXT", "B.TXT", "C.TXT"}},
                      // "   " < "  R" < " H ".
                      SortCase{kSortByAttr, {"B.TXT", "A.TXT", "C.TXT"}},
                      // Values only a hand-edited settings file gives list by name.
                      SortCase{4, {"A.TXT", "B.TXT", "C.TXT"}},
                      SortCase{-1, {"A.TXT", "B.TXT", "C.TXT"}},
                      SortCase{1000000, {"A.TXT", "B.TXT", "C.TXT"}}));

// Enough records that an unstable sort would mix up the ties.
TEST_F(DirectoryDispTest, TiesKeepTheSearchOrder) {
  std::vector<std::string> small, large;
  for (int i = 0; i < 40; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%02d", i);
    // Indexes 0, 3, up to 39 give 14 files of two bytes, which leaves 26 of one byte. Both lists
    // fill in index order, which is also name order.
    const bool is_large = i % 3 == 0;
    // The times differ by up to 30 seconds and do not rise with the index, so sorting on the full
    // time instead of the shown minute would change the order.
    TempDrives::Write(drives.Src() / name, is_large ? "xx" : "x", kNoon + (i % 7) * 5);
    (is_large ? large : small).push_back(std::string("S:\\") + name);
  }
  s.state.SortOrder = kSortByName;
  DirectoryDisp(s, "S:\\");
  const std::vector<std::string> search_order = ListedPaths();
  ASSERT_EQ(search_order.size(), 40u);

  // Every file is of the same minute: date order is the search order.
  s.state.SortOrder = kSortByDate;
  DirectoryDisp(s, "S:\\");
  EXPECT_EQ(ListedPaths(), search_order);

  s.state.SortOrder = kSortBySize;
  DirectoryDisp(s, "S:\\");
  // Sizes have only two values, so a stable sort gives all the small files first, each group still
  // in search order.
  std::vector<std::string> expected = small;
  expected.insert(expected.end(), large.begin(), large.end());
  EXPECT_EQ(ListedPaths(), expected);
}

struct MaskCase {
  int attr_mask;
  std::vector<std::string> names;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << "AttrMask " << c.attr_mask; }

class ListingMask : public DirectoryDispTest, public ::testing::WithParamInterface<MaskCase> {};

// What the search returns is what is listed: read-only and plain files always, hidden and
// system ones only with their bits, folders only with bit 16.
TEST_P(ListingMask, ListsExactlyWhatTheSearchReturns) {
  for (const char* name : {"n.txt", "r.txt", "h.txt", "hs.txt", "s.txt"}) {
    TempDrives::Write(drives.Src() / name, "x");
  }
  std::filesystem::create_directories(drives.Src() / "sub");
  ASSERT_TRUE(fs.FileSetAttr("S:\\R.TXT", platform::kAttrReadOnly));
  ASSERT_TRUE(fs.FileSetAttr("S:\\H.TXT", platform::kAttrHidden));
  ASSERT_TRUE(fs.FileSetAttr("S:\\HS.TXT", platform::kAttrHidden | platform::kAttrSystem));
  ASSERT_TRUE(fs.FileSetAttr("S:\\S.TXT", platform::kAttrSystem));
  s.state.AttrMask = GetParam().attr_mask;

  DirectoryDisp(s, "S:\\");

  std::vector<std::string> expected;
  for (const auto& name : GetParam().names) expected.push_back("S:\\" + name);
  EXPECT_EQ(ListedPaths(), expected);
}

// Masks 0, 1 and 32 give the same list, so the read-only and archive bits neither add nor hold
// back files. HS.TXT carries two bits and needs both in the mask: hidden alone lists H.TXT but not
// HS.TXT. 63 sets all six low bits.
INSTANTIATE_TEST_SUITE_P(
    Masks, ListingMask,
    ::testing::Values(
        MaskCase{0, {"N.TXT", "R.TXT"}}, MaskCase{1, {"N.TXT", "R.TXT"}},
        MaskCase{32, {"N.TXT", "R.TXT"}},
        MaskCase{platform::kAttrHidden | platform::kAttrArchive, {"H.TXT", "N.TXT", "R.TXT"}},
        MaskCase{platform::kAttrSystem | platform::kAttrArchive, {"N.TXT", "R.TXT", "S.TXT"}},
        MaskCase{platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive,
                 {"H.TXT", "HS.TXT", "N.TXT", "R.TXT", "S.TXT"}},
        MaskCase{platform::kAttrDirectory | platform::kAttrArchive, {"N.TXT", "R.TXT", "SUB"}},
        MaskCase{63, {"H.TXT", "HS.TXT", "N.TXT", "R.TXT", "S.TXT", "SUB"}}));

}  // namespace
}  // namespace sumbra
