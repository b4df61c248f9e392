/*
 * Checks how date text becomes date-time fields and how those fields become a 32-bit file date,
 * first apart and then chained. StrToDateTime gets CP932 text, the settings that give separators
 * and field order, and a current year passed in by the test, so no result depends on the day of
 * the run. Its optional result goes to FileDateOf, which has a narrower range of years and can
 * refuse a date the reader accepted. The two must therefore be called in that order, with a look
 * at each result before it is used.
 */
#include "platform/date_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/date_time_parts_printer.h"
#include "platform/sjis.h"
#include "support/cp932_text.h"

namespace sumbra::date_text {
namespace {

using testing::ToCp932;

using packed_time::DateTimeParts;

// The settings a script's date command switches the process to.
const DateSettings kFileDate{'-', ':', "yyyy/m/d", "h:m"};

// One text and what it must read as. The current year matters in two cases: it is the year of a
// text without one ("5-20" in 2026 is 2026-5-20), and its century completes a year of 99 or less
// ("98" is 2098 in 2026 but 1998 in 1999).
struct TextRow {
  // Kept as UTF-8 so the Japanese rows stay readable here; the test converts it to CP932 before
  // the call.
  const char* text_utf8;
  int current_year;
  // Empty when the text must be refused. A text without a time expects zeros in the time fields,
  // not an empty value.
  std::optional<DateTimeParts> expected;
};

constexpr std::nullopt_t kNoDate = std::nullopt;

class DateTextTable : public ::testing::TestWithParam<TextRow> {};

TEST_P(DateTextTable, ReadsTheTextAsTheRunTimeDoes) {
  const TextRow& row = GetParam();
  // Both sides are optionals, so a date read from a text that should be refused fails here just as
  // a wrong date does.
  EXPECT_EQ(StrToDateTime(ToCp932(row.text_utf8), kFileDate, row.current_year), row.expected)
      << "'" << row.text_utf8 << "' in " << row.current_year;
}

// With a morning or afternoon mark the hour must be 1 to 12: "AM 12:30" gives hour 0, "PM 12:30"
// stays 12, "PM 1:05" gives 13, and "AM 0:30" is refused. The first mark counts, so in "AM 1:05
// PM" the last word is mere text after a valid time. Such text is ignored, but a time separator
// with no number behind it, as in "10:30:", refuses the whole text. A day without a year is
// checked in the current year, so "2-29" passes in 2028 and not in 2026.
INSTANTIATE_TEST_SUITE_P(
    FileDateTexts, DateTextTable,
    ::testing::Values(
        TextRow{"1998-5-20", 2026, DateTimeParts{1998, 5, 20, 0, 0, 0}},
        TextRow{"5-20", 2026, DateTimeParts{2026, 5, 20, 0, 0, 0}},
        TextRow{"1998-5-20 10:30", 2026, DateTimeParts{1998, 5, 20, 10, 30, 0}},
        TextRow{"1998-5-20 PM 1:05", 2026, DateTimeParts{1998, 5, 20, 13, 5, 0}},
        TextRow{"98-5-20", 2026, DateTimeParts{2098, 5, 20, 0, 0, 0}},
        TextRow{"98-5-20", 1999, DateTimeParts{1998, 5, 20, 0, 0, 0}},
        TextRow{"1998/5/20", 2026, kNoDate},  // the separator must be '-'
        // Days, months and times that do not exist.
        TextRow{"2-30", 2026, kNoDate}, TextRow{"2-29", 2026, kNoDate},
        TextRow{"2-29", 2028, DateTimeParts{2028, 2, 29, 0, 0, 0}},
        TextRow{"1900-2-29", 2026, kNoDate},
        TextRow{"2000-2-29", 2026, DateTimeParts{2000, 2, 29, 0, 0, 0}},
        TextRow{"1998-4-31", 2026, kNoDate}, TextRow{"1998-13-1", 2026, kNoDate},
        TextRow{"1998-0-1", 2026, kNoDate}, TextRow{"1998-1-0", 2026, kNoDate},
        TextRow{"1998-5-20 24:00", 2026, kNoDate}, TextRow{"1998-5-20 10:60", 2026, kNoDate},
        TextRow{"1998-5-20 10:30:60", 2026, kNoDate},
        TextRow{"1998-5-20 23:59:59", 2026, DateTimeParts{1998, 5, 20, 23, 59, 59}},
        TextRow{"1998-5-20 7", 2026, DateTimeParts{1998, 5, 20, 7, 0, 0}},
        // Morning and afternoon, before or after the time, in any case, also in Japanese.
        TextRow{"1998-5-20 AM 13:00", 2026, kNoDate}, TextRow{"1998-5-20 AM 0:30", 2026, kNoDate},
        TextRow{"1998-5-20 AM 12:30", 2026, DateTimeParts{1998, 5, 20, 0, 30, 0}},
        TextRow{"1998-5-20 PM 12:30", 2026, DateTimeParts{1998, 5, 20, 12, 30, 0}},
        TextRow{"1998-5-20 1:05 PM", 2026, DateTimeParts{1998, 5, 20, 13, 5, 0}},
        TextRow{"1998-5-20 1:05:09pm", 2026, DateTimeParts{1998, 5, 20, 13, 5, 9}},
        TextRow{"1998-5-20 pm1:05", 2026, DateTimeParts{1998, 5, 20, 13, 5, 0}},
        TextRow{"1998-5-20 11:00 am", 2026, DateTimeParts{1998, 5, 20, 11, 0, 0}},
        TextRow{"1998-5-20 午後 1:05", 2026, DateTimeParts{1998, 5, 20, 13, 5, 0}},
        TextRow{"1998-5-20 9:15 午前", 2026, DateTimeParts{1998, 5, 20, 9, 15, 0}},
        TextRow{"1998-5-20 午後 13:05", 2026, kNoDate},
        TextRow{"1998-5-20 AM 1:05 PM", 2026, DateTimeParts{1998, 5, 20, 1, 5, 0}},
        // Spaces, the separator a date may end with, and text after a valid time.
        TextRow{"  1998 - 5 -20  ", 2026, DateTimeParts{1998, 5, 20, 0, 0, 0}},
        TextRow{"1998-5-20-", 2026, DateTimeParts{1998, 5, 20, 0, 0, 0}},
        TextRow{"5-20 -", 2026, DateTimeParts{2026, 5, 20, 0, 0, 0}},
        TextRow{"1998-5-20-10:30", 2026, DateTimeParts{1998, 5, 20, 10, 30, 0}},
        TextRow{"1998-5-20--", 2026, kNoDate},
        TextRow{"1998-5-20 10:30 and more", 2026, DateTimeParts{1998, 5, 20, 10, 30, 0}},
        TextRow{"1998-5-20 10:30:15.5", 2026, DateTimeParts{1998, 5, 20, 10, 30, 15}},
        TextRow{"1998-5-20 10:30:15:20", 2026, DateTimeParts{1998, 5, 20, 10, 30, 15}},
        TextRow{"1998-5-20 abc", 2026, kNoDate}, TextRow{"1998-5-20X", 2026, kNoDate},
        TextRow{"1998-5-20 10:", 2026, kNoDate}, TextRow{"1998-5-20 10::30", 2026, kNoDate},
        TextRow{"1998-5-20 10:30:", 2026, kNoDate}, TextRow{"\t1998-5-20", 2026, kNoDate},
        TextRow{"", 2026, kNoDate}, TextRow{"1998", 2026, kNoDate}, TextRow{"1998-", 2026, kNoDate},
        TextRow{"-5-20", 2026, kNoDate},
        // A number ends once its value reaches 1000, so a fifth digit is left over.
        TextRow{"19980-5-20", 2026, kNoDate},
        TextRow{"01998-5-20", 2026, DateTimeParts{1998, 5, 20, 0, 0, 0}},
        TextRow{"999-1-1", 2026, DateTimeParts{999, 1, 1, 0, 0, 0}},
        TextRow{"0-5-20", 2026, DateTimeParts{2000, 5, 20, 0, 0, 0}},  // 0 is 99 or less
        TextRow{"9999-12-31", 2026, DateTimeParts{9999, 12, 31, 0, 0, 0}},
        TextRow{"1998-0005-0020", 2026, DateTimeParts{1998, 5, 20, 0, 0, 0}},
        TextRow{"1998-5-20 0010:0005", 2026, DateTimeParts{1998, 5, 20, 10, 5, 0}}));

// The format decides only which number is day, month or year; the separator comes from its own
// setting. That is why "dd/mm/yyyy" reads "20-5-1998" here, and why the '/' in the format is no
// help to a text.
TEST(DateText, TheFormatsFirstLetterFixesTheOrder) {
  const DateSettings day_first{'-', ':', "dd/mm/yyyy", "h:m"};
  // A capital M must count as the month too.
  const DateSettings month_first{'.', ':', "M/d/yy", "h:m"};
  const DateSettings system{};  // the Japanese system: year first, '/'
  EXPECT_EQ(StrToDateTime("20-5-1998", day_first, 2026), (DateTimeParts{1998, 5, 20}));
  // With two numbers the year is left out and the other two keep their order: 20 is the day here,
  // while "5.20" below starts with the month.
  EXPECT_EQ(StrToDateTime("20-5", day_first, 2026), (DateTimeParts{2026, 5, 20}));
  EXPECT_EQ(StrToDateTime("5.20.98", month_first, 2026), (DateTimeParts{2098, 5, 20}));
  EXPECT_EQ(StrToDateTime("5.20", month_first, 2026), (DateTimeParts{2026, 5, 20}));
  EXPECT_EQ(StrToDateTime("1998/5/20 10:30", system, 2026),
            (DateTimeParts{1998, 5, 20, 10, 30, 0}));
  // The text that the file-date settings accept is refused here, because '-' is not this
  // separator.
  EXPECT_FALSE(StrToDateTime("1998-5-20", system, 2026).has_value());
  // With '.' as the time separator, ".15" is read as seconds; under ':' the ".5" in "10:30:15.5"
  // is only trailing text.
  const DateSettings dotted_time{'-', '.', "yyyy/m/d", "h.m"};
  EXPECT_EQ(StrToDateTime("1998-5-20 10.30.15", dotted_time, 2026),
            (DateTimeParts{1998, 5, 20, 10, 30, 15}));
}

TEST(DateText, FileDateExistsFrom1980To2099) {
  EXPECT_FALSE(FileDateOf({1979, 12, 31, 23, 59, 59}).has_value());
  // The date fills the high 16 bits: years since 1980 (0) from bit 9, month 1 from bit 5 and day 1
  // make 0x21. Midnight leaves the low 16 bits zero.
  EXPECT_EQ(FileDateOf({1980, 1, 1, 0, 0, 0}), std::optional<std::int32_t>(0x00210000));
  // Year 119 after 1980 sets the top bit, so this valid result is negative as a signed number.
  // Only the empty optional means failure, never the sign.
  EXPECT_EQ(FileDateOf({2099, 12, 31, 23, 59, 59}), packed_time::Pack({2099, 12, 31, 23, 59, 58}));
  EXPECT_FALSE(FileDateOf({2100, 1, 1, 0, 0, 0}).has_value());  // packable, but not here
  // An odd second goes down; the result is the packed form of the same moment.
  auto packed = FileDateOf({1998, 5, 20, 13, 5, 59});
  // Stops the test here, since reading an empty optional on the next line would be undefined.
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(packed_time::Unpack(*packed), (DateTimeParts{1998, 5, 20, 13, 5, 58}));
}

TEST(DateText, ConvertedTextGivesThePackedDate) {
  auto parts = StrToDateTime("1998-5-20 PM 1:05", kFileDate, 2026);
  ASSERT_TRUE(parts.has_value());
  auto packed = FileDateOf(*parts);
  ASSERT_TRUE(packed.has_value());
  // The hour must already be 13 when it is packed. The date half is 0x24B4 (18 is 1998 less 1980)
  // and the time half 0x68A0, together 0x24B468A0. The cast lets the value be compared with
  // unsigned shifts.
  EXPECT_EQ(static_cast<std::uint32_t>(*packed),
            (18u << 9 | 5u << 5 | 20u) << 16 | (13u << 11 | 5u << 5));
  // A year the text allows but the file date does not.
  auto early = StrToDateTime("1975-1-1", kFileDate, 2026);
  // Shows that reading succeeded, so the refusal below comes from the packing alone.
  ASSERT_TRUE(early.has_value());
  EXPECT_FALSE(FileDateOf(*early).has_value());
}

}  // namespace
}  // namespace sumbra::date_text
