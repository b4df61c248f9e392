#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace sumbra::platform {
namespace {

// Runs one round of calls that each wait (up to a few seconds) until as many calls as the
// round should run at once were inside together, so every thread the round has takes part,
// and tells how many were inside at once and on which threads.
struct Round {
  std::size_t most_at_once = 0;
  std::set<std::thread::id> threads;
  std::vector<int> done;
};

Round RunRound(WorkerPool& pool, std::size_t count, std::size_t could_be) {
  Round round;
  round.done.assign(count, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t inside = 0;
  pool.ForEach(count, [&](std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex);
    round.threads.insert(std::this_thread::get_id());
    ++inside;
    round.most_at_once = std::max(round.most_at_once, inside);
    changed.notify_all();
    // Once so many were inside together, the rest of the round runs freely.
    changed.wait_for(lock, std::chrono::seconds(3), [&] { return round.most_at_once >= could_be; });
    ++round.done[i];
    --inside;
  });
  return round;
}

TEST(WorkerPool, RoundsUseTheThreadsSetAndNoMore) {
  WorkerPool pool;
  const std::size_t count = 64;  // enough calls for a round to share them out
  struct Case {
    int threads;
    std::size_t at_once;
  };
  // Smaller, larger and smaller again: the threads of the old size end, the new ones start.
  for (const Case& c : {Case{1, 1}, Case{4, 4}, Case{2, 2}, Case{1, 1}, Case{3, 3}}) {
    pool.SetThreads(c.threads);
    Round round = RunRound(pool, count, c.at_once);
    EXPECT_EQ(round.most_at_once, c.at_once) << c.threads;
    EXPECT_EQ(round.threads.size(), c.at_once) << c.threads;
    if (c.threads == 1) {
      EXPECT_EQ(*round.threads.begin(), std::this_thread::get_id());
    }
    EXPECT_EQ(std::count(round.done.begin(), round.done.end(), 1), static_cast<long>(count))
        << c.threads;
  }
}

TEST(WorkerPool, ASmallRoundRunsOnTheCallersThreadInOrder) {
  WorkerPool pool;
  pool.SetThreads(4);
  std::vector<std::size_t> order;
  std::set<std::thread::id> threads;
  pool.ForEach(5, [&](std::size_t i) {
    order.push_back(i);
    threads.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

}  // namespace
}  // namespace sumbra::platform
