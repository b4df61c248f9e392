#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// Two callers' rounds run at once (the pass's search and one made ahead of it): neither waits
// for the other to end, and every call of each is made once.
TEST(WorkerPool, RoundsOfTwoCallersRunAtOnce) {
  WorkerPool pool;
  pool.SetThreads(4);
  std::mutex mutex;
  std::condition_variable changed;
  int inside_both = 0;  // rounds with a call under way
  bool overlapped = false;
  auto round = [&](std::vector<int>& done) {
    bool counted = false;
    pool.ForEach(done.size(), [&](std::size_t i) {
      std::unique_lock<std::mutex> lock(mutex);
      if (!counted) {
        counted = true;
        ++inside_both;
        changed.notify_all();
      }
      // The first calls of each round wait until the other round has begun too.
      changed.wait_for(lock, std::chrono::seconds(3), [&] { return inside_both >= 2; });
      overlapped = overlapped || inside_both >= 2;
      ++done[i];
    });
  };
  std::vector<int> first(64, 0);
  std::vector<int> second(64, 0);
  std::thread other([&] { round(first); });
  round(second);
  other.join();
  EXPECT_TRUE(overlapped);
  EXPECT_EQ(std::count(first.begin(), first.end(), 1), 64);
  EXPECT_EQ(std::count(second.begin(), second.end(), 1), 64);
}

// The background work runs on the pool's threads, one call a wake, and may share a round of
// its own; clearing it waits for the call under way. A pool of one thread takes no wake.
TEST(WorkerPool, RunsBackgroundWorkOnItsThreadsAndWaitsForItWhenCleared) {
  WorkerPool pool;
  pool.SetThreads(3);
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  std::set<std::thread::id> threads;
  std::atomic<bool> begun{false};
  std::atomic<bool> ended{false};
  pool.SetBackground([&] {
    begun = true;
    std::vector<int> done(40, 0);
    pool.ForEach(done.size(), [&](std::size_t i) { ++done[i]; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
    if (std::count(done.begin(), done.end(), 1) == 40) ++calls;
    ended = true;
    changed.notify_all();
  });
  ASSERT_TRUE(pool.Wake());
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return calls == 1; }));
  }
  begun = false;
  ended = false;
  ASSERT_TRUE(pool.Wake());
  for (int i = 0; i < 5000 && !begun; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(begun);
  pool.SetBackground({});
  EXPECT_TRUE(ended) << "cleared while a call was under way";
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);

  WorkerPool alone;
  alone.SetThreads(1);
  EXPECT_FALSE(alone.Wake());
}

}  // namespace
}  // namespace sumbra::platform
