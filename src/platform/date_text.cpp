/*
 * Parses date-time text into numeric fields and packs such fields into a file's date. One Scanner
 * carries the reading position through the whole parse: ScanDate takes the date from the front,
 * then ScanTime goes on from where it stopped. A failed step consumes nothing but spaces, so an
 * optional separator or mark can be tried and the next alternative read from the same place. Each
 * half checks its ranges before it writes to the shared parts.
 */
#include "platform/date_text.h"

#include "platform/sjis.h"

namespace sumbra::date_text {
namespace {

enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

DateOrder OrderOf(std::string_view short_date_format) {
  for (char c : short_date_format) {
    switch (c) {
      case 'y':
      case 'Y':
        return DateOrder::kYearMonthDay;
      case 'm':
      case 'M':
        return DateOrder::kMonthDayYear;
      case 'd':
      case 'D':
        return DateOrder::kDayMonthYear;
      default:
        break;
    }
  }
  return DateOrder::kMonthDayYear;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, since it indexes the table unchecked; ScanDate tests the month first for
// this reason.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads the text from left to right. Every step first passes over spaces (only the space
// itself: a tab is text), and a step that fails leaves the position after those spaces.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  bool Number(int& value) {
    SkipBlanks();
    std::size_t start = pos_;
    int n = 0;
    // The limit is tested before each digit, so n is at most 999 * 10 + 9 = 9999 and cannot
    // overflow. "20240501" yields 2024 and leaves "0501" unread; leading zeros do not count
    // towards the limit.
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && n < 1000) {
      n = n * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start) return false;
    value = n;
    return true;
  }

  bool Char(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A word compared without regard to the case of a to z, a double-byte character at a time.
  bool Word(std::string_view word) {
    SkipBlanks();
    std::string_view rest = text_.substr(pos_);
    if (rest.size() < word.size()) return false;
    if (sjis::UpperCase(rest.substr(0, word.size())) != sjis::UpperCase(word)) return false;
    pos_ += word.size();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The morning and afternoon marks: the Japanese locale's own, then the English ones.
struct DayHalf {
  std::string morning = sjis::Cp932("午前");
  std::string afternoon = sjis::Cp932("午後");
};

// Built on the first call and kept, so the marks are converted to code page 932 once.
const DayHalf& Marks() {
  static const DayHalf marks;
  return marks;
}

// 0 for a morning mark, 12 for an afternoon mark, -1 for none.
int ScanDayHalf(Scanner& scan) {
  if (scan.Word(Marks().morning) || scan.Word("AM")) return 0;
  if (scan.Word(Marks().afternoon) || scan.Word("PM")) return 12;
  return -1;
}

bool ScanDate(Scanner& scan, const DateSettings& settings, int current_year,
              packed_time::DateTimeParts& parts) {
  const char separator = settings.date_separator;
  const DateOrder order = OrderOf(settings.short_date_format);
  int n1 = 0, n2 = 0, n3 = 0;
  if (!scan.Number(n1) || !scan.Char(separator) || !scan.Number(n2)) return false;
  int year = 0, month = 0, day = 0;
  // A separator after the second number starts the third, or else is the one separator a
  // date may end with.
  const bool ended_by_separator = scan.Char(separator);
  // When no digits follow the separator, the date has two numbers and the current year. In "5/1
  // 10:30" no separator follows the 1, so the 10 stays unread for ScanTime.
  if (ended_by_separator && scan.Number(n3)) {
    switch (order) {
      case DateOrder::kMonthDayYear:
        year = n3, month = n1, day = n2;
        break;
      case DateOrder::kDayMonthYear:
        year = n3, month = n2, day = n1;
        break;
      case DateOrder::kYearMonthDay:
        year = n1, month = n2, day = n3;
        break;
    }
    // With current_year 2025, 2025 / 100 * 100 is 2000, so 24 becomes 2024 and 0 becomes 2000.
    if (year <= 99) year += current_year / 100 * 100;
    scan.Char(separator);
  } else {
    year = current_year;
    if (order == DateOrder::kDayMonthYear) {
      day = n1, month = n2;
    } else {
      month = n1, day = n2;
    }
  }
  // Passing the trailing spaces here lets AtEnd tell a date alone from one followed by a time.
  scan.SkipBlanks();
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  parts.year = year;
  parts.month = month;
  parts.day = day;
  return true;
}

bool ScanTime(Scanner& scan, const DateSettings& settings, packed_time::DateTimeParts& parts) {
  int base_hour = ScanDayHalf(scan);
  int hour = 0, minute = 0, second = 0;
  if (!scan.Number(hour)) return false;
  if (scan.Char(settings.time_separator)) {
    if (!scan.Number(minute)) return false;
    // A separator commits to a number after it: "10:30" is a time, "10:30:" is refused.
    if (scan.Char(settings.time_separator) && !scan.Number(second)) return false;
  }
  // A mark after the time is looked for only when none stood before it.
  if (base_hour < 0) base_hour = ScanDayHalf(scan);
  if (base_hour >= 0) {
    if (hour < 1 || hour > 12) return false;
    // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM gives 12
    // and 3 PM gives 15.
    hour = hour % 12 + base_hour;
  }
  // No lower bound is needed, as Number reads no sign.
  if (hour > 23 || minute > 59 || second > 59) return false;
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  return true;
}

}  // namespace

std::optional<packed_time::DateTimeParts> StrToDateTime(std::string_view text,
                                                        const DateSettings& settings,
                                                        int current_year) {
  Scanner scan(text);
  packed_time::DateTimeParts parts;
  if (!ScanDate(scan, settings, current_year, parts)) return std::nullopt;
  // A date without a time means midnight.
  parts.hour = parts.minute = parts.second = 0;
  if (!scan.AtEnd() && !ScanTime(scan, settings, parts)) return std::nullopt;
  return parts;
}

// Only the year is checked here; the other fields reach Pack as they are.
std::optional<std::int32_t> FileDateOf(const packed_time::DateTimeParts& parts) {
  if (parts.year < 1980 || parts.year > 2099) return std::nullopt;
  return packed_time::Pack(parts);
}

}  // namespace sumbra::date_text
