// The progress throttle: a report when none was made yet, then one per tenth of a second,
// and a forced one (the end of a pass) whenever it is asked for.
#include "engine/progress_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace sumbra {
namespace {

using std::chrono::milliseconds;

struct Ask {
  int at_ms;
  bool force;
  bool due;
};

struct ThrottleCase {
  const char* name;
  std::vector<Ask> asks;
};

void PrintTo(const ThrottleCase& c, std::ostream* os) { *os << c.name; }

class ProgressThrottleTest : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(ProgressThrottleTest, ReportsAtMostTenTimesASecond) {
  ProgressThrottle throttle;
  const auto start = ProgressThrottle::Clock::time_point{} + std::chrono::hours(1);
  for (const Ask& ask : GetParam().asks) {
    EXPECT_EQ(throttle.Due(start + milliseconds(ask.at_ms), ask.force), ask.due)
        << "at " << ask.at_ms << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ProgressThrottleTest,
    ::testing::Values(
        ThrottleCase{"FirstIsAlwaysDue", {{0, false, true}}},
        ThrottleCase{"WithinTheIntervalIsHeldBack",
                     {{0, false, true}, {1, false, false}, {99, false, false}}},
        ThrottleCase{
            "AfterTheIntervalIsDue",
            {{0, false, true}, {100, false, true}, {150, false, false}, {200, false, true}}},
        ThrottleCase{
            "ForcedIsDueAndStartsTheIntervalAgain",
            {{0, false, true}, {10, true, true}, {105, false, false}, {110, false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sumbra
