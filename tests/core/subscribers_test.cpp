// The models tell every subscriber, in the order they subscribed, for as long as each one's
// subscription lives, also when a subscriber comes or goes while the others are told.
#include "state/subscribers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "state/recent_list.h"
#include "state/result_table.h"
#include "state/status_lines.h"

namespace sumbra {
namespace {

TEST(SubscribersTest, EverySubscriberHearsEachChangeUntilItsSubscriptionEnds) {
  StatusLines status;
  std::vector<std::string> heard;
  auto first = status.Subscribe([&](int label) { heard.push_back("1:" + std::to_string(label)); });
  std::optional<StatusLines::Subscription> second =
      status.Subscribe([&](int label) { heard.push_back("2:" + std::to_string(label)); });
  status.SetText(kSummaryLine, "x");
  second.reset();
  status.SetColor(kScriptRunningLine, StatusColor::Done);
  EXPECT_EQ(heard, (std::vector<std::string>{"1:7", "2:7", "1:9"}));
}

TEST(SubscribersTest, ASubscriberLeavingDuringARoundSkipsNobody) {
  RecentList recent;
  std::vector<int> heard;
  std::optional<RecentList::Subscription> second;
  auto first = recent.Subscribe([&] {
    heard.push_back(1);
    second.reset();  // the second one leaves while the first is told
  });
  second = recent.Subscribe([&] { heard.push_back(2); });
  auto third = recent.Subscribe([&] { heard.push_back(3); });
  recent.Append("a");
  recent.Append("b");
  EXPECT_EQ(heard, (std::vector<int>{1, 3, 1, 3}));
}

TEST(SubscribersTest, AMovedSubscriptionStillEndsOnce) {
  ResultTable table;
  int changes = 0;
  int shown = 0;
  ResultTable::ChangeSubscription kept;
  {
    auto made = table.Subscribe([&](int) { ++changes; });
    kept = std::move(made);
  }
  auto show = table.SubscribeShow([&] { ++shown; });
  table.SetCell(kNameColumn, 1, "row");
  table.ShowRows(4);
  EXPECT_EQ(changes, 2);  // the cell, then the row count
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(table.RowCount(), 4);
  kept.Reset();
  table.SetCell(kNameColumn, 2, "row");
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace sumbra
