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
  // has none of the pool's threads) run every call on the caller's thread, in order, and so
  // does a call made while another thread's round runs.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& job);

  // The threads a round may use, the caller's among them: 1 runs every call on the caller's
  // thread. Waits for a round that runs; threads of another size end and start anew when a
  // round needs them.
  void SetThreads(int threads);

 private:
  bool Started();
  void StopThreads();
  void Work();
  void RunJobs(const std::function<void(std::size_t)>& job, std::size_t count);

  std::mutex round_mutex_;  // held by the caller whose round runs
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* job_ = nullptr;  // the round's job, while it runs
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> completed_{0};
  std::size_t joined_ = 0;  // workers inside the current round
  std::uint64_t round_ = 0;
  bool stop_ = false;
  bool start_failed_ = false;
  int threads_wanted_ = WorkerCount(0);
  pid_t owner_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace sumbra::platform
