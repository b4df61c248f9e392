// Date-time text as the run-time reads it: the process's date settings decide the
// separators and the order of the date's numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/packed_time.h"

namespace sumbra::date_text {

// The process-wide date settings. The defaults are the Japanese system's.
struct DateSettings {
  char date_separator = '/';
  char time_separator = ':';
  // Its first y, m or d (either case) fixes the order of a date's numbers: year-month-day,
  // month-day-year or day-month-year; with none of them, month-day-year.
  std::string short_date_format = "yyyy/MM/dd";
  // Kept with the others; reading a time does not depend on it.
  std::string short_time_format = "H:mm";
};

// Turns a date, optionally followed by a time, into its fields; nothing when the text is
// not a date-time or names a day or time that does not exist.
//
// A number is a run of digits after any spaces; it ends at a non-digit or as soon as its
// value reaches 1000. A date is three numbers, or two (month and day, or day and month
// when the order puts the day first) in current_year, each separated from the next by the
// date separator, which may have spaces before it. A year of 99 or less lies in the
// century of current_year. The date may be followed by one separator and spaces. A time
// follows it or nothing does: hour, then optionally the time separator and minute, then
// optionally the separator and second; AM or PM (also 午前 or 午後, any case) before or
// after it makes the hour 1 to 12 on a 12-hour clock. Text after a valid time is ignored.
std::optional<packed_time::DateTimeParts> StrToDateTime(std::string_view text,
                                                        const DateSettings& settings,
                                                        int current_year);

// The packed local date-time a file gets for these fields; years before 1980 or after 2099
// have none (the file then keeps its date). An odd second goes down to the even one.
std::optional<std::int32_t> FileDateOf(const packed_time::DateTimeParts& parts);

}  // namespace sumbra::date_text
