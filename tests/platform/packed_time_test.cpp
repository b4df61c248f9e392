#include "platform/packed_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/date_time_parts_printer.h"

namespace sumbra::packed_time {
namespace {

// Runs a test in a fixed time zone (POSIX rules, so no zone database is needed) and puts
// the previous one back afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

struct PackRow {
  DateTimeParts parts;
  std::uint32_t packed;  // the bits as stored, date in the high half
};

class PackTable : public ::testing::TestWithParam<PackRow> {};

TEST_P(PackTable, PacksTheFieldsIntoTheirBitsAndBack) {
  const PackRow& row = GetParam();
  auto packed = Pack(row.parts);
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(static_cast<std::uint32_t>(*packed), row.packed);
  DateTimeParts even = row.parts;
  even.second -= even.second % 2;
  EXPECT_EQ(Unpack(*packed), even);
}

INSTANTIATE_TEST_SUITE_P(Dates, PackTable,
                         ::testing::Values(PackRow{{1980, 1, 1, 0, 0, 0}, 0x00210000u},
                                           PackRow{{1997, 11, 3, 9, 5, 40}, 0x236348B4u},
                                           PackRow{{1997, 11, 3, 9, 5, 41},
                                                   0x236348B4u},  // odd second goes down
                                           PackRow{{2000, 2, 29, 12, 0, 1}, 0x285D6000u},
                                           PackRow{{2107, 12, 31, 23, 59, 59}, 0xFF9FBF7Du}));

TEST(PackedTime, YearsFromTwentyFortyFourCompareAsNegative) {
  // The search record compares stamps as signed numbers; keep that visible here.
  EXPECT_LT(*Pack({2044, 1, 1, 0, 0, 0}), 0);
  EXPECT_GT(*Pack({2043, 12, 31, 23, 59, 58}), 0);
}

TEST(PackedTime, UnpackGivesTheStoredFieldsEvenWhenTheyNameNoDate) {
  // A listing shows such a stamp as it stands instead of failing on it.
  EXPECT_EQ(Unpack(0), (DateTimeParts{1980, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Unpack(0x0000FFFF), (DateTimeParts{1980, 0, 0, 31, 63, 62}));
}

TEST(PackedTime, RefusesWhatHasNoPackedForm) {
  const DateTimeParts refused[] = {
      {1979, 12, 31, 23, 59, 59}, {2108, 1, 1, 0, 0, 0},  {1999, 13, 1, 0, 0, 0},
      {1999, 0, 1, 0, 0, 0},      {1999, 4, 31, 0, 0, 0}, {1981, 2, 29, 0, 0, 0},
      {2100, 2, 29, 0, 0, 0},     {1999, 1, 1, 24, 0, 0}, {1999, 1, 1, 0, 60, 0},
      {1999, 1, 1, 0, 0, 60},     {1999, 1, 0, 0, 0, 0},  {1999, 1, 1, -1, 0, 0},
  };
  for (const DateTimeParts& parts : refused) {
    EXPECT_FALSE(Pack(parts).has_value()) << ::testing::PrintToString(parts);
  }
}

TEST(PackedTime, HostTimeIsReadInLocalTimeWithinTheLimits) {
  ScopedTimeZone japan("JST-9");
  // 1980-01-01 00:00:00 and 2107-12-31 23:59:59 in Japan, and one second outside each.
  EXPECT_EQ(FromHostTime(315500400), std::optional<std::int32_t>(0x00210000));
  EXPECT_FALSE(FromHostTime(315500399).has_value());
  EXPECT_EQ(FromHostTime(4354786799LL),
            std::optional<std::int32_t>(static_cast<std::int32_t>(0xFF9FBF7Du)));
  EXPECT_FALSE(FromHostTime(4354786800LL).has_value());
}

TEST(PackedTime, HostTimeRoundTripsInTwoSecondSteps) {
  ScopedTimeZone japan("JST-9");
  // Past 2038 too: the host time is 64-bit throughout.
  for (std::int64_t t : {315500400LL, 868000001LL, 1700000000LL, 4107555297LL}) {
    auto packed = FromHostTime(t);
    ASSERT_TRUE(packed.has_value()) << t;
    EXPECT_EQ(ToHostTime(*packed), t - (t % 2)) << t;  // no leap seconds: UTC parity holds
  }
}

TEST(PackedTime, DaylightSavingFollowsTheDateOfTheStamp) {
  ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  // Noon local time in summer (UTC+2) and in winter (UTC+1).
  const std::int64_t summer_noon = 1593597600;  // 2020-07-01 10:00 UTC
  const std::int64_t winter_noon = 1579086000;  // 2020-01-15 11:00 UTC
  EXPECT_EQ(Unpack(*FromHostTime(summer_noon)), (DateTimeParts{2020, 7, 1, 12, 0, 0}));
  EXPECT_EQ(Unpack(*FromHostTime(winter_noon)), (DateTimeParts{2020, 1, 15, 12, 0, 0}));
  EXPECT_EQ(ToHostTime(*Pack({2020, 7, 1, 12, 0, 0})), summer_noon);
  EXPECT_EQ(ToHostTime(*Pack({2020, 1, 15, 12, 0, 0})), winter_noon);
}

}  // namespace
}  // namespace sumbra::packed_time
