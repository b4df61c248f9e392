// The kept offset must give exactly what the full conversion gives, also in the hours around
// a change of offset, in zones whose changes fall on odd minutes, and after a change of zone.
#include "platform/local_time_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/packed_time.h"

namespace sumbra::platform {
namespace {

class ZoneTest : public ::testing::Test {
 protected:
  ZoneTest() {
    if (const char* old = std::getenv("TZ")) old_ = old;
  }
  ~ZoneTest() override {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void Zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

struct ZoneCase {
  const char* zone;
  long long from;  // a stretch of host times that holds a change of offset
};

TEST_F(ZoneTest, AgreesWithTheFullConversionAcrossChangesOfOffset) {
  const ZoneCase cases[] = {
      {"UTC", 1700000000},
      {"Europe/Berlin", 1711846800 - 2 * 3600},        // 2024-03-31, clocks go forward
      {"Europe/Berlin", 1729990800 - 2 * 3600},        // 2024-10-27, clocks go back
      {"America/New_York", 1730613600 - 2 * 3600},     // 2024-11-03
      {"Australia/Lord_Howe", 1728142200 - 3 * 3600},  // a half-hour change, off the UTC hour
      {"Asia/Kolkata", 1700000000},                    // a half-hour offset all year
      {"Asia/Tokyo", 315500000},  // 1979-12-31 into 1980: the first packed year
      {"JST-9", 4354776000},      // 2107 runs out: no packed form after it
  };
  LocalTimeCache cache;
  for (const ZoneCase& c : cases) {
    Zone(c.zone);
    // Every 7 seconds across six hours: odd and even seconds, every minute, several hours.
    for (long long t = c.from; t < c.from + 6 * 3600; t += 7) {
      ASSERT_EQ(cache.PackedTime(t), packed_time::FromHostTime(t)) << c.zone << " at " << t;
    }
  }
}

TEST_F(ZoneTest, FollowsAChangeOfZone) {
  LocalTimeCache cache;
  const long long t = 1700000000;
  Zone("UTC");
  EXPECT_EQ(cache.PackedTime(t), packed_time::FromHostTime(t));
  Zone("Asia/Tokyo");
  EXPECT_EQ(cache.PackedTime(t), packed_time::FromHostTime(t));
  EXPECT_NE(cache.PackedTime(t), packed_time::Pack({2023, 11, 14, 22, 13, 20}));  // the UTC one
}

}  // namespace
}  // namespace sumbra::platform
