#include "platform/packed_time.h"

#include <ctime>

namespace sumbra::packed_time {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;  // seven bits of years after 1980

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::int32_t> Pack(const DateTimeParts& parts) {
  if (parts.year < kFirstYear || parts.year > kLastYear) return std::nullopt;
  if (parts.month < 1 || parts.month > 12) return std::nullopt;
  if (parts.day < 1 || parts.day > DaysInMonth(parts.year, parts.month)) return std::nullopt;
  if (parts.hour < 0 || parts.hour > 23 || parts.minute < 0 || parts.minute > 59 ||
      parts.second < 0 || parts.second > 59) {
    return std::nullopt;
  }
  std::uint32_t date =
      static_cast<std::uint32_t>((parts.year - kFirstYear) << 9 | parts.month << 5 | parts.day);
  std::uint32_t time =
      static_cast<std::uint32_t>(parts.hour << 11 | parts.minute << 5 | parts.second / 2);
  // Years from 2044 set the top bit: the value is then negative as a signed number, which
  // is how the search record has always compared it.
  return static_cast<std::int32_t>(date << 16 | time);
}

DateTimeParts Unpack(std::int32_t packed) {
  auto bits = static_cast<std::uint32_t>(packed);
  std::uint32_t date = bits >> 16;
  std::uint32_t time = bits & 0xFFFF;
  DateTimeParts parts;
  parts.year = kFirstYear + static_cast<int>(date >> 9);
  parts.month = static_cast<int>(date >> 5 & 0x0F);
  parts.day = static_cast<int>(date & 0x1F);
  parts.hour = static_cast<int>(time >> 11);
  parts.minute = static_cast<int>(time >> 5 & 0x3F);
  parts.second = static_cast<int>(time & 0x1F) * 2;
  return parts;
}

std::optional<std::int32_t> FromHostTime(std::int64_t unix_seconds) {
  // The date of the moment itself decides daylight saving time, as it does for a file
  // stamped in local time, not the offset in force today.
  auto host = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  if (!localtime_r(&host, &local)) return std::nullopt;
  return Pack({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
               local.tm_sec});
}

std::int32_t FromHostTimeClamped(std::int64_t unix_seconds) {
  if (auto packed = FromHostTime(unix_seconds)) return *packed;
  auto host = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  bool early =
      localtime_r(&host, &local) == nullptr ? unix_seconds < 0 : local.tm_year + 1900 < 1980;
  DateTimeParts parts;
  if (!early) parts = {2107, 12, 31, 23, 59, 58};
  return *Pack(parts);
}

std::int64_t ToHostTime(std::int32_t packed) {
  DateTimeParts parts = Unpack(packed);
  std::tm local{};
  local.tm_year = parts.year - 1900;
  local.tm_mon = parts.month - 1;
  local.tm_mday = parts.day;
  local.tm_hour = parts.hour;
  local.tm_min = parts.minute;
  local.tm_sec = parts.second;
  local.tm_isdst = -1;  // let the time zone rules decide, for the date in question
  return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace sumbra::packed_time
