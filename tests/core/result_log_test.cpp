/*
 * Tests the steps that turn a found file into text and put text into the session's result table,
 * recent list and status labels. FileDisp reads SearchRec, fills FileInfo and FileDateTime and
 * adds to TotalBytes. The row functions write at ResultRow and move it on, ShowResults sizes the
 * table from that cursor and hands it over, and ClearResults empties the rows below the titles and
 * sets the cursor back to 1. Several tests leave out one of these steps or move the cursor by
 * hand, because clearing depends on both the cursor and the row count.
 */
#include "results/result_log.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host_fs.h"
#include "platform/sjis.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "support/test_host.h"

namespace sumbra {
namespace {

using testing::ToCp932;

// The session refers to the file system and the host, so they are declared before it and destroyed
// after it. Each test gets its own fixture, so the cursor starts on row 1 and no total carries
// over.
class ResultLogTest : public ::testing::Test {
 protected:
  testing::TempDrives drives;
  std::unique_ptr<platform::DosFs> fs_backend = platform::MakeHostFs(drives.Drives());
  platform::DosFs& fs = *fs_backend;
  testing::TestHost host;
  Session s{fs, host};
  // Times the table was handed over to be shown (the results window came up).
  int results_shown = 0;
  // Declared last because the callback uses the counter above and watches a table inside the
  // session; it is destroyed before either of them.
  ResultTable::ShowSubscription shown_watch = s.results.SubscribeShow([this] { ++results_shown; });
};

// The packed form written out bit by bit, so a fixture reads as the date it stands for.
std::int32_t Packed(int year, int month, int day, int hour, int minute, int second) {
  // Seven bits of years since 1980, four of month and five of day. 3 November 1997 gives 17 * 512
  // + 11 * 32 + 3 = 9059.
  const std::uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
  // Seconds are stored halved to fit five bits, so an odd second is rounded down. 09:05:40 gives 9
  // * 2048 + 5 * 32 + 20 = 18612.
  const std::uint32_t time = (hour << 11) | (minute << 5) | (second / 2);
  // The shift is done unsigned because from 2044 on the year part reaches 64 and sets the top bit.
  // Such a time is negative as std::int32_t, which the 2107 case covers.
  return static_cast<std::int32_t>((date << 16) | time);
}

// Time, size and attr go in through SearchRec; the three texts are what FileInfo must hold
// afterwards. The first field only names the case in a failure message.
struct FileDispCase {
  const char* what;
  std::int32_t time;
  std::int64_t size;
  int attr;
  const char* date;
  const char* size_text;
  const char* attr_text;
};

void PrintTo(const FileDispCase& c, std::ostream* os) { *os << c.what; }

class FileDispTable : public ResultLogTest, public ::testing::WithParamInterface<FileDispCase> {};

TEST_P(FileDispTable, FormatsDateSizeAndAttributes) {
  const FileDispCase& c = GetParam();
  // The record is filled by hand in place of a search, so values that are awkward to give a real
  // file, such as a size of thirteen digits, can be tried.
  s.state.SearchRec.Time = c.time;
  s.state.SearchRec.Size = c.size;
  s.state.SearchRec.Attr = c.attr;

  FileDisp(s);

  EXPECT_EQ(s.state.FileInfo.Date, c.date);
  EXPECT_EQ(s.state.FileInfo.Size, c.size_text);
  EXPECT_EQ(s.state.FileInfo.Attr, c.attr_text);
}

// 40 seconds is even, so it survives the packing, and it is not zero, so its absence from the
// shown text and its presence in FileDateTime can both be checked.
const std::int32_t kSomeTime = Packed(1997, 11, 3, 9, 5, 40);

// The size is padded on the left with dashes to twelve characters: 1234 gets eight of them, and a
// longer number is passed whole. 4294967296 is 2 to the 32nd, whose low 32 bits are all zero, so a
// size cut to 32 bits would show as 0. In the attribute text S, H and R each have a fixed place
// that stays blank when the bit is off. The year keeps two digits, so 2107 reads as 07.
INSTANTIATE_TEST_SUITE_P(
    Records, FileDispTable,
    ::testing::Values(FileDispCase{.what = "seconds dropped",
                                   .time = kSomeTime,
                                   .size = 1234,
                                   .attr = 0,
                                   .date = "97-11-03 09:05",
                                   .size_text = "--------1234",
                                   .attr_text = "   "},
                      FileDispCase{.what = "year 2000",
                                   .time = Packed(2000, 1, 1, 0, 0, 0),
                                   .size = 1,
                                   .attr = 0,
                                   .date = "00-01-01 00:00",
                                   .size_text = "-----------1",
                                   .attr_text = "   "},
                      FileDispCase{.what = "last packed year",
                                   .time = Packed(2107, 12, 31, 23, 59, 58),
                                   .size = 1,
                                   .attr = 0,
                                   .date = "07-12-31 23:59",
                                   .size_text = "-----------1",
                                   .attr_text = "   "},
                      FileDispCase{.what = "empty file",
                                   .time = kSomeTime,
                                   .size = 0,
                                   .attr = 0,
                                   .date = "97-11-03 09:05",
                                   .size_text = "-----------0",
                                   .attr_text = "   "},
                      FileDispCase{.what = "largest 32-bit size",
                                   .time = kSomeTime,
                                   .size = 2147483647,
                                   .attr = 0,
                                   .date = "97-11-03 09:05",
                                   .size_text = "--2147483647",
                                   .attr_text = "   "},
                      FileDispCase{.what = "4 GiB, carried whole",
                                   .time = kSomeTime,
                                   .size = 4294967296LL,
                                   .attr = 0,
                                   .date = "97-11-03 09:05",
                                   .size_text = "--4294967296",
                                   .attr_text = "   "},
                      FileDispCase{.what = "twelve digits, no dash",
                                   .time = kSomeTime,
                                   .size = 123456789012LL,
                                   .attr = 0,
                                   .date = "97-11-03 09:05",
                                   .size_text = "123456789012",
                                   .attr_text = "   "},
                      FileDispCase{.what = "thirteen digits, not cut",
                                   .time = kSomeTime,
                                   .size = 1234567890123LL,
                                   .attr = 0,
                                   .date = "97-11-03 09:05",
                                   .size_text = "1234567890123",
                                   .attr_text = "   "},
                      FileDispCase{.what = "archive only",
                                   .time = kSomeTime,
                                   .size = 1,
                                   .attr = 32,
                                   .date = "97-11-03 09:05",
                                   .size_text = "-----------1",
                                   .attr_text = "   "},
                      FileDispCase{.what = "system hidden read-only",
                                   .time = kSomeTime,
                                   .size = 1,
                                   .attr = platform::kAttrReadOnly | platform::kAttrHidden |
                                           platform::kAttrSystem | platform::kAttrArchive,
                                   .date = "97-11-03 09:05",
                                   .size_text = "-----------1",
                                   .attr_text = "SHR"},
                      FileDispCase{.what = "system read-only",
                                   .time = kSomeTime,
                                   .size = 1,
                                   .attr = platform::kAttrSystem | platform::kAttrReadOnly,
                                   .date = "97-11-03 09:05",
                                   .size_text = "-----------1",
                                   .attr_text = "S R"},
                      FileDispCase{.what = "hidden read-only",
                                   .time = kSomeTime,
                                   .size = 1,
                                   .attr = platform::kAttrHidden | platform::kAttrReadOnly,
                                   .date = "97-11-03 09:05",
                                   .size_text = "-----------1",
                                   .attr_text = " HR"},
                      FileDispCase{.what = "folder and label bits not shown",
                                   .time = kSomeTime,
                                   .size = 1,
                                   .attr = platform::kAttrVolumeId | platform::kAttrDirectory,
                                   .date = "97-11-03 09:05",
                                   .size_text = "-----------1",
                                   .attr_text = "   "}));

TEST_F(ResultLogTest, FileDispAddsEachSizeToTheTotalAndKeepsTheDateTime) {
  // FileDisp adds to this total and does not reset it, so a caller starting a new listing has to.
  s.state.TotalBytes = 0;
  s.state.SearchRec.Time = kSomeTime;
  // The first size does not fit in 32 bits, the empty file must change nothing, and the last shows
  // that small amounts still count on top of a large one.
  for (std::int64_t size : {std::int64_t{5000000000}, std::int64_t{0}, std::int64_t{7}}) {
    s.state.SearchRec.Size = size;
    FileDisp(s);
  }
  // Exact comparison is fine here, as whole numbers of this size have an exact floating-point
  // form.
  EXPECT_EQ(s.state.TotalBytes, 5000000007.0L);
  // 3 November 1997 is day 35737 after 30 December 1899.
  EXPECT_DOUBLE_EQ(s.state.FileDateTime, 35737 + (9 * 3600 + 5 * 60 + 40) / 86400.0);
}

TEST_F(ResultLogTest, FileDispGivesARowEvenForATimeThatIsNoDate) {
  // Month 0 and day 0 form no calendar date. The text is still written from the raw fields, year
  // 1980 giving 80, while the date value is expected to be 0. The size is formatted as usual, so a
  // bad time does not cost the file its row.
  s.state.SearchRec.Time = 0;  // day 0 of month 0
  s.state.SearchRec.Size = 3;
  FileDisp(s);
  EXPECT_EQ(s.state.FileInfo.Date, "80-00-00 00:00");
  EXPECT_EQ(s.state.FileDateTime, 0);
  EXPECT_EQ(s.state.FileInfo.Size, "-----------3");
}

// The total is a long double, so it can go beyond what a 64-bit integer holds.
struct TotalCase {
  long double total;
  const char* text;
};

class FormatTotalTable : public ResultLogTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(FormatTotalTable, GroupsByThree) {
  s.state.TotalBytes = GetParam().total;
  EXPECT_EQ(FormatTotal(s), GetParam().text);
}

// A total of 0 gives an empty text, so a caller that wants to show 0 has to write it itself. The
// last value is 2 to the 64th, one more than the largest unsigned 64-bit integer. 999 and 1000 lie
// on either side of the first comma.
INSTANTIATE_TEST_SUITE_P(
    Totals, FormatTotalTable,
    ::testing::Values(TotalCase{0, ""}, TotalCase{7, "7"}, TotalCase{999, "999"},
                      TotalCase{1000, "1,000"}, TotalCase{1234567, "1,234,567"},
                      TotalCase{123456, "123,456"}, TotalCase{5000000000.0L, "5,000,000,000"},
                      TotalCase{18446744073709551616.0L, "18,446,744,073,709,551,616"}));

TEST_F(ResultLogTest, AddRecentKeepsTheLastSevenLines) {
  // Six lines are one short of the limit, so the seventh must still fit without pushing anything
  // out.
  for (int i = 1; i <= 6; ++i) AddRecent(s, "line " + std::to_string(i));
  AddRecent(s, "line 7");
  ASSERT_EQ(s.recent.Lines().size(), 7u) << "six lines plus one: nothing dropped";
  EXPECT_EQ(s.recent.Lines().front(), "line 1");

  AddRecent(s, "line 8");
  ASSERT_EQ(s.recent.Lines().size(), 7u);
  EXPECT_EQ(s.recent.Lines().front(), "line 2");
  EXPECT_EQ(s.recent.Lines().back(), "line 8");

  ClearRecent(s);
  EXPECT_TRUE(s.recent.Lines().empty());
}

TEST_F(ResultLogTest, RowsAreWrittenAtTheCursorAndAdvanceIt) {
  // Placed in the row that the message line will use, to show which cells that line touches. Old
  // text in the other columns goes away only by clearing.
  s.results.SetCell(kDateColumn, 2, "stale");
  AddResultRow(s, "S:\\A.TXT", "97-11-03 09:05", "--------1234", " HR");
  AddResultLine(s, "summary");

  // The cursor starts at 1 and both calls move it on by one, so it names the next free row.
  EXPECT_EQ(s.state.ResultRow, 3);
  EXPECT_EQ(s.results.Cell(kNameColumn, 1), "S:\\A.TXT");
  EXPECT_EQ(s.results.Cell(kDateColumn, 1), "97-11-03 09:05");
  EXPECT_EQ(s.results.Cell(kSizeColumn, 1), "--------1234");
  EXPECT_EQ(s.results.Cell(kAttrColumn, 1), " HR");
  EXPECT_EQ(s.results.Cell(kNameColumn, 2), "summary");
  EXPECT_EQ(s.results.Cell(kDateColumn, 2), "stale") << "a message line writes column 0 only";
}

TEST_F(ResultLogTest, RowsPastTheRowCountAreWrittenAndShown) {
  // Puts the cursor beyond the table's present row count, which must not stop a row from being
  // stored.
  s.state.ResultRow = ResultTable::kInitialRowCount + 5;
  AddResultLine(s, "far down");
  EXPECT_EQ(s.results.Cell(kNameColumn, ResultTable::kInitialRowCount + 5), "far down");

  ShowResults(s);
  // The write moved the cursor from 5 to 6 past the initial count, and showing sets the row count
  // to the cursor plus 2, hence 8.
  EXPECT_EQ(s.results.RowCount(), ResultTable::kInitialRowCount + 8);
  EXPECT_EQ(results_shown, 1);
}

TEST_F(ResultLogTest, ShowResultsLeavesOneEmptyRowBelowTheCursor) {
  ShowResults(s);
  // The cursor is on row 1, so the count covers the titles, row 1 and one row below it.
  EXPECT_EQ(s.results.RowCount(), 3);
  EXPECT_EQ(results_shown, 1);
}

TEST_F(ResultLogTest, ClearResultsWithTheCursorOnRowOneClearsNothing) {
  // As after an empty listing: its summary sits in row 1 while ResultRow is 1.
  s.results.SetCell(kNameColumn, 1, "summary");
  ClearResults(s);
  EXPECT_EQ(s.results.Cell(kNameColumn, 1), "summary");
  EXPECT_EQ(s.state.ResultRow, 1);

  // The old text needs no clearing, because the next write lands on the same row and replaces it.
  AddResultLine(s, "next");
  EXPECT_EQ(s.results.Cell(kNameColumn, 1), "next");
}

TEST_F(ResultLogTest, ClearResultsEmptiesTheShownRowsButNeverTheTitles) {
  // Five rows put the cursor on row 6, which is why the count becomes 8 when the table is shown.
  for (int i = 0; i < 5; ++i) AddResultRow(s, "path", "date", "size", "attr");
  ShowResults(s);  // row count 8
  // Rows are numbered from 0, so with a count of 8 the last one is row 7, and row 8 is the first
  // that clearing must leave alone.
  s.results.SetCell(kNameColumn, 8, "beyond the row count");
  // Read before the clear, so that the check below compares row 0 with its own earlier text and
  // not just with the expected title.
  const std::string title = s.results.Cell(kNameColumn, 0);

  ClearResults(s);

  EXPECT_EQ(s.state.ResultRow, 1);
  for (int row = 1; row < 8; ++row) {
    for (int column = 0; column < ResultTable::kColumns; ++column) {
      EXPECT_EQ(s.results.Cell(column, row), "") << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(s.results.Cell(kNameColumn, 0), title);
  EXPECT_EQ(title, ToCp932("ファイル名"));
  EXPECT_EQ(s.results.Cell(kNameColumn, 8), "beyond the row count")
      << "only rows 1 to row count - 1";
}

TEST_F(ResultLogTest, ClearResultsBeforeAnyShowCoversTheFirstTenThousandRows) {
  // Before the first ShowResults the row count is 10000: a run that wrote rows but did not
  // show them is still cleared whole.
  s.state.ResultRow = 9000;
  // Written directly, just above the cursor, as a row that was stored but never shown. The cursor
  // itself was moved off row 1 because clearing does nothing while it stands there.
  s.results.SetCell(kNameColumn, 8999, "late row");
  AddResultLine(s, "row 9000");
  ClearResults(s);
  EXPECT_EQ(s.results.Cell(kNameColumn, 8999), "");
  EXPECT_EQ(s.results.Cell(kNameColumn, 9000), "");
  // The one row left is row 0 with the titles.
  EXPECT_EQ(s.results.WrittenRows(), 1) << "storage follows the rows that hold text";
}

TEST_F(ResultLogTest, StatusClearsTouchOnlyTheirOwnPair) {
  // Runs through the labels by number, so it relies on their constants being consecutive from
  // kPassLine to kScriptRunningLine. Each gets a text and a color that differ from the cleared
  // state, so a label that was not cleared can be told apart.
  for (int label = kPassLine; label <= kScriptRunningLine; ++label)
    s.status.Set(label, StatusColor::Done, "text");

  ClearStatus(s);
  EXPECT_EQ(s.status.Label(kPassLine).Color, StatusColor::Neutral);
  EXPECT_EQ(s.status.Label(kPassLine).Text, "");
  EXPECT_EQ(s.status.Label(kSummaryLine).Color, StatusColor::Neutral);
  EXPECT_EQ(s.status.Label(kSummaryLine).Text, "");
  EXPECT_EQ(s.status.Label(kScriptDoneLine).Text, "text");
  EXPECT_EQ(s.status.Label(kScriptRunningLine).Color, StatusColor::Done);

  // The second pair is cleared by its own call and still held its text until now, as the two
  // checks above show.
  ClearScriptStatus(s);
  EXPECT_EQ(s.status.Label(kScriptDoneLine).Color, StatusColor::Neutral);
  EXPECT_EQ(s.status.Label(kScriptDoneLine).Text, "");
  EXPECT_EQ(s.status.Label(kScriptRunningLine).Color, StatusColor::Neutral);
  EXPECT_EQ(s.status.Label(kScriptRunningLine).Text, "");
}

}  // namespace
}  // namespace sumbra
