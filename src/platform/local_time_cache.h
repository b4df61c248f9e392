// Packed local time of many host times in a row, as packed_time::FromHostTime gives it, but
// without a full time-zone conversion for each: the files of one folder mostly share their
// hour, and within an hour that starts and ends on the same offset from UTC the local time
// is the host time plus that offset.
#pragma once

#include <cstdint>
#include <optional>

namespace sumbra::platform {

class LocalTimeCache {
 public:
  std::optional<std::int32_t> PackedTime(std::int64_t unix_seconds);

 private:
  bool Current() const;

  std::int64_t hour_ = 0;  // the hour kept, in whole hours since 1970
  bool usable_ = false;    // one offset holds the whole hour
  long offset_ = 0;        // seconds east of UTC
  // The zone the hour was taken in: tzset() after a change of TZ replaces these.
  const char* zone_names_[2] = {nullptr, nullptr};
  long zone_offset_ = 0;
  bool valid_ = false;
};

}  // namespace sumbra::platform
