// Test failure output for date-time fields: the fields by name instead of raw bytes.
#pragma once

#include <ostream>

#include "platform/packed_time.h"

namespace sumbra::packed_time {

inline void PrintTo(const DateTimeParts& p, std::ostream* os) {
  *os << p.year << '-' << p.month << '-' << p.day << ' ' << p.hour << ':' << p.minute << ':'
      << p.second;
}

}  // namespace sumbra::packed_time
