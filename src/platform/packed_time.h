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
// outside 1980 to 2107 have no packed form.
std::optional<std::int32_t> Pack(const DateTimeParts& parts);
DateTimeParts Unpack(std::int32_t packed);

// Host time (seconds since 1970, UTC) to the packed local date-time and back.
std::optional<std::int32_t> FromHostTime(std::int64_t unix_seconds);
std::int64_t ToHostTime(std::int32_t packed);

}  // namespace sumbra::packed_time
