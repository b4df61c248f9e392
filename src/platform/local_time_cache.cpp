#include "platform/local_time_cache.h"

#include <ctime>

#include "platform/packed_time.h"

namespace sumbra::platform {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Year, month and day of a count of days since 1970-01-01 in the proleptic Gregorian calendar.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

packed_time::DateTimeParts PartsOf(std::int64_t unix_seconds, long offset) {
  const std::int64_t local = unix_seconds + offset;
  const std::int64_t days = FloorDiv(local, kDay);
  const std::int64_t seconds = local - days * kDay;
  packed_time::DateTimeParts parts;
  CivilFromDays(days, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(seconds / kHour);
  parts.minute = static_cast<int>(seconds % kHour / 60);
  parts.second = static_cast<int>(seconds % 60);
  return parts;
}

// The offset from UTC at a moment, when the plain sum of time and offset gives the local
// time the zone rules give (not so in a zone that counts leap seconds).
bool OffsetAt(std::int64_t unix_seconds, long& offset) {
  auto host = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  if (!localtime_r(&host, &local)) return false;
#ifdef _WIN32
  // The C run-time of Windows keeps no offset in the broken-down time: the same fields read
  // as UTC give it.
  std::tm as_utc = local;
  offset = static_cast<long>(_mkgmtime(&as_utc) - host);
#else
  offset = local.tm_gmtoff;
#endif
  packed_time::DateTimeParts expected{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                      local.tm_hour,        local.tm_min,     local.tm_sec};
  return PartsOf(unix_seconds, offset) == expected;
}

}  // namespace

bool LocalTimeCache::Current() const {
  return valid_ && zone_names_[0] == tzname[0] && zone_names_[1] == tzname[1] &&
         zone_offset_ == timezone;
}

std::optional<std::int32_t> LocalTimeCache::PackedTime(std::int64_t unix_seconds) {
  const std::int64_t hour = FloorDiv(unix_seconds, kHour);
  if (!Current() || hour != hour_) {
    long at_start = 0;
    long at_end = 0;
    usable_ = OffsetAt(hour * kHour, at_start) && OffsetAt(hour * kHour + kHour - 1, at_end) &&
              at_start == at_end;
    offset_ = at_start;
    hour_ = hour;
    zone_names_[0] = tzname[0];
    zone_names_[1] = tzname[1];
    zone_offset_ = timezone;
    valid_ = true;
  }
  // An hour in which the offset changes goes the whole way, for every time in it.
  if (!usable_) return packed_time::FromHostTime(unix_seconds);
  return packed_time::Pack(PartsOf(unix_seconds, offset_));
}

}  // namespace sumbra::platform
