// MD, RD and FILEDATE as a script runs them: their texts, colours and effects on disk.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "script_fixture.h"
#include "support/cp932_text.h"

namespace sumbra {
namespace {

using testing::ToCp932;

namespace fs_ = std::filesystem;
using testing::ScriptFixture;
using testing::TempDrives;

using Strings = std::vector<std::string>;

// Short scripts run through the fixture against a small tree on S:, and each test compares what
// the user is told with what really changed on disk. SetUp builds that tree anew, with an empty
// folder, a filled folder and one file of known age. One table of commands and one of dates feed
// the parameterized tests, while separate tests cover the settings a date command leaves behind
// and a date that stops the run. Expected times go through LocalStamp, and this value marks a file
// whose time was left alone.
constexpr long long kOldStamp = 946684800;  // 2000-01-01 UTC

// A date written without a year is taken in the current one, so the expected year is read from the
// local clock. The field counts from 1900: 98 stands for 1998.
int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Turns local date fields into seconds, to compare with a file's modification time. The C fields
// are offset: 1998-5-20 becomes year 98 and month 4.
long long LocalStamp(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving applied on that date. A fixed 0
  // could shift a summer date by an hour.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Adds the folders and the dated file that the commands act on to the script session.
class FolderDateTest : public ScriptFixture {
 protected:
  void SetUp() override {
    // OLD is empty, so RD can remove it and MD finds it taken. FULL gets a file below, which makes
    // RD refuse it.
    fs_::create_directories(drives.Src() / "OLD");
    TempDrives::Write(drives.Src() / "FULL" / "KEEP.TXT", "keep");
    // The explicit time lets a test tell a file that was left alone from one that was changed.
    TempDrives::Write(drives.Src() / "A.TXT", "a", kOldStamp);
  }
  long long Stamp() const { return TempDrives::MTime(drives.Src() / "A.TXT"); }
};

// A script line with the message it must leave and the state of the disk after it.
struct CommandCase {
  const char* name;
  const char* line;  // UTF-8
  bool virtual_mode;
  const char* text;  // UTF-8, without the virtual prefix
  // Selects the expected colour of the message; the wording is compared separately.
  bool failed;
  // A function, because each case looks at something else. Cases where the message is the whole
  // point just return true.
  std::function<bool(const TempDrives&)> disk;  // what holds on disk afterwards
};

// A failing case is shown by its script line, which says more than its name.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.line; }

class FolderDateTextTest : public FolderDateTest,
                           public ::testing::WithParamInterface<CommandCase> {};

// One command, successful or refused, must leave the same trail: a coloured message, an echo of
// the line, and a script that carries on.
TEST_P(FolderDateTextTest, ReportsAndGoesOn) {
  const CommandCase& c = GetParam();
  SetVirtual(c.virtual_mode);
  // The second line is there to be reached. It writes no result row, but its text appears in the
  // running line when the script has gone on.
  RunPass(Lines({c.line, "REM NEXT"}));

  const std::string prefix = c.virtual_mode ? "仮想" : "";
  EXPECT_EQ(s.status.Label(kPassLine).Color, c.failed ? StatusColor::Error : StatusColor::Done);
  EXPECT_EQ(LabelText(kPassLine), prefix + c.text);
  EXPECT_EQ(s.status.Label(kSummaryLine).Color, StatusColor::Neutral);
  EXPECT_EQ(LabelText(kSummaryLine), "");
  // The echo is in upper case, converted while still in CP932: "md s:\new" is reported as "<MD
  // S:\NEW>".
  const std::string entry = "<" + sjis::Utf8ForDisplay(sjis::UpperCase(ToCp932(c.line))) + ">";
  // The table shows the message with the virtual prefix. The recent list below holds the same
  // message without it.
  EXPECT_EQ(Rows(), (Strings{entry, prefix + c.text}));
  EXPECT_EQ(Recent(), (Strings{entry, c.text}));
  EXPECT_TRUE(c.disk(drives));
  // Neither a failure nor a success stops the script or counts as a file done.
  EXPECT_TRUE(s.state.ScriptChecked);
  EXPECT_EQ(LabelText(kScriptRunningLine), prefix + "実行中 - REM NEXT");
  EXPECT_EQ(s.state.DoneTotal, 0);
  EXPECT_TRUE(host.boxes.empty());
}

// The name is joined to the host path of S:, so nested names use a forward slash, as in
// FULL/KEEP.TXT.
bool Exists(const TempDrives& d, const char* name) { return fs_::exists(d.Src() / name); }

// Refusals and virtual runs are paired with the real success of the same command. A virtual MD or
// RD gives the success text while the folder stays as it was. The texts are compared to the
// character, including the space that MD's refusal has after the path and RD's does not.
INSTANTIATE_TEST_SUITE_P(
    Commands, FolderDateTextTest,
    ::testing::Values(
        CommandCase{.name = "MdCreates",
                    .line = "md s:\\new",
                    .virtual_mode = false,
                    .text = "新しいﾌｫﾙﾀﾞｰ S:\\NEW を作成しました",
                    .failed = false,
                    .disk = [](const TempDrives& d) { return fs_::is_directory(d.Src() / "NEW"); }},
        CommandCase{
            .name = "MdJapaneseName",
            .line = "MD [S:\\新しい 表]",
            .virtual_mode = false,
            .text = "新しいﾌｫﾙﾀﾞｰ S:\\新しい 表 を作成しました",
            .failed = false,
            .disk = [](const TempDrives& d) { return fs_::is_directory(d.Src() / u8"新しい 表"); }},
        CommandCase{.name = "MdVirtual",
                    .line = "MD S:\\NEW",
                    .virtual_mode = true,
                    .text = "新しいﾌｫﾙﾀﾞｰ S:\\NEW を作成しました",
                    .failed = false,
                    .disk = [](const TempDrives& d) { return !Exists(d, "NEW"); }},
        CommandCase{.name = "MdExisting",
                    .line = "MD S:\\OLD",
                    .virtual_mode = false,
                    .text = "S:\\OLD 指定が違うか,ﾌｫﾙﾀﾞが存在します",
                    .failed = true,
                    .disk = [](const TempDrives& d) { return fs_::is_directory(d.Src() / "OLD"); }},
        CommandCase{.name = "MdNoParent",
                    .line = "MD S:\\NO\\NEW",
                    .virtual_mode = false,
                    .text = "S:\\NO\\NEW 指定が違うか,ﾌｫﾙﾀﾞが存在します",
                    .failed = true,
                    .disk = [](const TempDrives& d) { return !Exists(d, "NO"); }},
        CommandCase{.name = "RdRemoves",
                    .line = "RD S:\\OLD",
                    .virtual_mode = false,
                    .text = "ﾌｫﾙﾀﾞｰ S:\\OLD を削除しました",
                    .failed = false,
                    .disk = [](const TempDrives& d) { return !Exists(d, "OLD"); }},
        CommandCase{.name = "RdNotEmpty",
                    .line = "RD S:\\FULL",
                    .virtual_mode = false,
                    .text = "S:\\FULL指定が違うか,ﾌｫﾙﾀﾞが空ではありません",
                    .failed = true,
                    .disk = [](const TempDrives& d) { return Exists(d, "FULL/KEEP.TXT"); }},
        CommandCase{.name = "RdMissing",
                    .line = "RD S:\\NONE",
                    .virtual_mode = false,
                    .text = "S:\\NONE指定が違うか,ﾌｫﾙﾀﾞが空ではありません",
                    .failed = true,
                    .disk = [](const TempDrives&) { return true; }},
        CommandCase{.name = "RdVirtual",
                    .line = "RD S:\\OLD",
                    .virtual_mode = true,
                    .text = "ﾌｫﾙﾀﾞｰ S:\\OLD を削除しました",
                    .failed = false,
                    .disk = [](const TempDrives& d) { return Exists(d, "OLD"); }},
        CommandCase{.name = "FileDateSets",
                    .line = "FILEDATE S:\\A.TXT 1998-5-20",
                    .virtual_mode = false,
                    .text = "S:\\A.TXT の日付けを変更しました",
                    .failed = false,
                    .disk =
                        [](const TempDrives& d) {
                          // A date without a time means midnight, local time.
                          return TempDrives::MTime(d.Src() / "A.TXT") ==
                                 LocalStamp(1998, 5, 20, 0, 0, 0);
                        }},
        CommandCase{.name = "FileDateNoFile",
                    .line = "FILEDATE S:\\NONE.TXT 1998-5-20",
                    .virtual_mode = false,
                    .text = "S:\\NONE.TXTﾌｧｲﾙがｵｰﾌﾟﾝ出来ません",
                    .failed = true,
                    .disk = [](const TempDrives& d) { return !Exists(d, "NONE.TXT"); }},
        CommandCase{.name = "FileDateOnAFolder",
                    .line = "FILEDATE S:\\OLD 1998-5-20",
                    .virtual_mode = false,
                    .text = "S:\\OLDﾌｧｲﾙがｵｰﾌﾟﾝ出来ません",
                    .failed = true,
                    .disk = [](const TempDrives&) { return true; }},
        // A virtual run converts no date, so even a bad one passes.
        CommandCase{.name = "FileDateVirtual",
                    .line = "FILEDATE S:\\A.TXT 1998/5/20",
                    .virtual_mode = true,
                    .text = "S:\\A.TXT の日付けを変更しました",
                    .failed = false,
                    .disk =
                        [](const TempDrives& d) {
                          // The old time is still there although the message says the date was
                          // changed, as for the other virtual commands.
                          return TempDrives::MTime(d.Src() / "A.TXT") == kOldStamp;
                        }},
        // A date the file system cannot hold leaves the file as it was, and says so.
        CommandCase{.name = "FileDateBefore1980",
                    .line = "FILEDATE S:\\A.TXT 1979-12-31",
                    .virtual_mode = false,
                    .text = "S:\\A.TXT の日付けを変更出来ません",
                    .failed = true,
                    .disk =
                        [](const TempDrives& d) {
                          // This is one day before 1980-1-1, which the date table further down
                          // accepts, so the lower limit lies exactly between the two.
                          return TempDrives::MTime(d.Src() / "A.TXT") == kOldStamp;
                        }},
        CommandCase{.name = "FileDateAfter2099",
                    .line = "FILEDATE S:\\A.TXT 2100-1-1",
                    .virtual_mode = false,
                    .text = "S:\\A.TXT の日付けを変更出来ません",
                    .failed = true,
                    .disk =
                        [](const TempDrives& d) {
                          // The old time shows that the date was refused and not moved to the
                          // nearest one that fits.
                          return TempDrives::MTime(d.Src() / "A.TXT") == kOldStamp;
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A date as typed, and the fields it must be read as.
struct DateCase {
  const char* text;  // as written on the line
  int year;          // 0: the current year
  int month, day, hour, minute, second;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.text; }

class FileDateTextTest : public FolderDateTest, public ::testing::WithParamInterface<DateCase> {};

// The file's time is compared to the second, so a wrong reading of the order, the missing year or
// the afternoon mark shows.
TEST_P(FileDateTextTest, SetsTheLastWriteTime) {
  const DateCase& c = GetParam();
  RunPass(Lines({std::string("FILEDATE S:\\A.TXT ") + c.text}));
  // The streamed text is evaluated only when the assertion fails, so front() is not called on an
  // empty list.
  ASSERT_TRUE(host.boxes.empty()) << BoxTexts().front();
  // No year was written where the case holds 0.
  int year = c.year != 0 ? c.year : CurrentYear();
  // Two-digit years are put into the current century. Integer division drops the last two digits,
  // so in any year from 2000 to 2099 the 98 becomes 2098, not 1998.
  if (year < 100) year += CurrentYear() / 100 * 100;
  EXPECT_EQ(Stamp(), LocalStamp(year, c.month, c.day, c.hour, c.minute, c.second));
  EXPECT_EQ(s.status.Label(kPassLine).Color, StatusColor::Done);
}

// Square brackets keep a date and its time together as one argument despite the space. PM 1:05 is
// read as 13:05, and 23:59:59 is stored as 23:59:58.
INSTANTIATE_TEST_SUITE_P(Dates, FileDateTextTest,
                         ::testing::Values(DateCase{"1998-5-20", 1998, 5, 20, 0, 0, 0},
                                           DateCase{"5-20", 0, 5, 20, 0, 0, 0},
                                           DateCase{"[1998-5-20 10:30]", 1998, 5, 20, 10, 30, 0},
                                           DateCase{"[1998-5-20 PM 1:05]", 1998, 5, 20, 13, 5, 0},
                                           DateCase{"98-5-20", 98, 5, 20, 0, 0, 0},
                                           // Two-second steps: an odd second goes down.
                                           DateCase{"[2001-12-31 23:59:59]", 2001, 12, 31, 23, 59,
                                                    58},
                                           DateCase{"[1980-1-1]", 1980, 1, 1, 0, 0, 0}));

// The date settings live in the session state and outlast the command. The virtual run comes
// first, because after a real one the separator would already have changed.
TEST_F(FolderDateTest, FileDateSwitchesTheDateSettingsForGood) {
  SetVirtual(true);
  RunPass(Lines({"FILEDATE S:\\A.TXT 1998-5-20"}));
  EXPECT_EQ(s.state.DateSeparator, '/');  // a virtual run touches nothing

  SetVirtual(false);
  RunPass(Lines({"FILEDATE S:\\A.TXT 1998-5-20"}));
  EXPECT_EQ(s.state.DateSeparator, '-');
  EXPECT_EQ(s.state.TimeSeparator, ':');
  // The separator and the format are separate settings: the first is now a dash while the format
  // is still written with slashes.
  EXPECT_EQ(s.state.ShortDateFormat, "yyyy/m/d");
  EXPECT_EQ(s.state.ShortTimeFormat, "h:m");
}

// Unlike a file that cannot be opened, which is reported and passed over, a text that is no date
// ends the run. The slashes make it unreadable, while the same day with dashes is accepted.
TEST_F(FolderDateTest, BadDateStopsTheRunAtThatLine) {
  RunPass(Lines({"REM", "FILEDATE S:\\A.TXT 1998/5/20", "MD S:\\AFTER"}));

  ASSERT_EQ(host.boxes.size(), 1u);
  // '1998/5/20' は日付または時刻ではありません
  EXPECT_EQ(host.boxes[0].text,
            "'1998/5/20'\x20\x82\xcd\x93\xfa\x95\x74\x82\xdc\x82\xbd\x82\xcd\x8e\x9e\x8d\x8f"
            "\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
  EXPECT_EQ(host.boxes[0].style, BoxStyle::Error);
  EXPECT_EQ(host.boxes[0].buttons, BoxButtons::Ok);
  EXPECT_EQ(Stamp(), kOldStamp);
  EXPECT_EQ(Rows(), (Strings{"<FILEDATE S:\\A.TXT 1998/5/20>",
                             "2行目:(FILEDATE S:\\A.TXT 1998/5/20で実行を中止しました"}));
  EXPECT_EQ(s.status.Label(kPassLine).Color, StatusColor::Error);
  // A stopped run takes back the checked state that RunPass had set, so the script would have to
  // pass a check before it runs again.
  EXPECT_FALSE(s.state.ScriptChecked);
  // The fixture counts a hidden window only when the runner reports that the pass was not stopped.
  EXPECT_EQ(script_window_hidden, 0);
  // The third line was not reached.
  EXPECT_FALSE(fs_::exists(SrcPath("AFTER")));

  // The file was closed again: an exclusive open succeeds.
  int handle = fs.FileOpenWrite("S:\\A.TXT");
  // The value -1 means the open failed, which it would if the stopped command still held the file.
  EXPECT_NE(handle, -1);
  fs.FileClose(handle);
}

}  // namespace
}  // namespace sumbra
