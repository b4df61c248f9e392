// The packed date-time of a directory entry: a 16-bit date (day, month, year - 1980) in the
// high half and a 16-bit time (seconds / 2, minute, hour) in the low half, in local time.
#pragma once

#include <cstdint>
#include <optional>

namespace sumbra::packed_time {

struct DateTimeParts {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const DateTimeParts&) const = default;
};

// Packs local date-time fields; an odd second goes down to the even one below. Years
// outside 1980 to 2107, and fields that name no real day or time (30 February, hour 24),
// have no packed form.
std::optional<std::int32_t> Pack(const DateTimeParts& parts);
// The fields as stored, also when they name no real date (a month of 0 stays 0).
DateTimeParts Unpack(std::int32_t packed);

// Host time (seconds since 1970, UTC) to the packed local date-time and back, in the time
// zone's rules for that date (daylight saving time included).
std::optional<std::int32_t> FromHostTime(std::int64_t unix_seconds);
std::int64_t ToHostTime(std::int32_t packed);
// FromHostTime for a directory entry, which always has a time: a time the packed form cannot
// hold goes to the nearest one it can, the first moment of 1980 for older files, the last of
// 2107 for later ones.
std::int32_t FromHostTimeClamped(std::int64_t unix_seconds);

// Whether packed time a is earlier than b. The date sits in the high half, so from 2044 on
// the top bit is set and a signed comparison would take the later time for the earlier one;
// as unsigned numbers, a later time is always the greater.
constexpr bool Earlier(std::int32_t a, std::int32_t b) {
  return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
}

}  // namespace sumbra::packed_time
