// A few threads that share out the independent system calls of one step, such as looking at
// every entry of a large folder: each call waits on the kernel, and on the virtual machines
// and network disks this program meets, that wait, not the work, is what a search costs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/worker_count.h"

namespace sumbra::platform {

class WorkerPool {
 public:
  // Starts no thread until a step is large enough to need one; until told otherwise a round
  // uses as many threads as the default setting asks for.
  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs job(i) for every i below count, on the pool's threads and the caller's, and returns
  // when every call has returned. The calls must be independent of each other and must not
  // throw. A small count, a pool that could not start, and a child process after fork (which
  // has none of the pool's threads) run every call on the caller's thread, in order. Rounds
  // of several callers (the pass's search and one read ahead of it) run at once, the pool's
  // threads sharing out the calls of each.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& job);

  // The threads a round may use, the caller's among them: 1 runs every call on the caller's
  // thread. Waits for the rounds that run; threads of another size end and start anew when a
  // round needs them.
  void SetThreads(int threads);

  // Work for the pool's threads while no round needs them: after each Wake a thread calls
  // work once (it may then call ForEach itself). Clearing it (an empty work) waits for the
  // calls under way. One owner at a time.
  void SetBackground(std::function<void()> work);
  // Asks a thread for one call of the background work; false when the pool has no threads
  // (one thread in all, or none could start), so nothing will be called.
  bool Wake();

 private:
  struct Round {
    const std::function<void(std::size_t)>* job = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> completed{0};
    std::size_t joined = 0;  // workers inside it, under mutex_
  };

  bool Started();
  void StopThreads();
  void Work();
  Round* OpenRound() const;
  void RunJobs(Round& round);

  std::shared_mutex size_mutex_;  // shared by every round that runs; SetThreads holds it alone
  std::mutex start_mutex_;        // over threads_, owner_ and start_failed_
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Round*> rounds_;        // the rounds that run, oldest first
  std::function<void()> background_;  // under mutex_
  std::size_t background_wakes_ = 0;  // calls of it asked for and not yet begun
  std::size_t background_running_ = 0;
  bool stop_ = false;
  bool start_failed_ = false;
  int threads_wanted_ = WorkerCount(0);
  pid_t owner_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace sumbra::platform
