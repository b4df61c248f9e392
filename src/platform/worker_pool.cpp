#include "platform/worker_pool.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/quiet_thread.h"

namespace sumbra::platform {

namespace {

// Below this many calls a round costs more in waking threads than it saves.
constexpr std::size_t kMinParallelCount = 32;

}  // namespace

WorkerPool::~WorkerPool() { StopThreads(); }

void WorkerPool::SetThreads(int threads) {
  const int wanted = std::clamp(threads, 1, kMaxJobs);
  // A child after fork keeps running every call itself: the locks may have been held by the
  // parent's threads at the fork.
  if (!threads_.empty() && ::getpid() != owner_) return;
  std::lock_guard<std::mutex> round(round_mutex_);  // never while a round runs
  if (wanted == threads_wanted_) return;
  threads_wanted_ = wanted;
  StopThreads();
  start_failed_ = false;
}

void WorkerPool::StopThreads() {
  if (threads_.empty()) return;
  if (::getpid() != owner_) {
    // A child after fork has none of these threads, and the lock may have been held by one
    // of them at the fork: nothing here may be touched, so the handles are left behind.
    new std::vector<std::thread>(std::move(threads_));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = false;
}

bool WorkerPool::Started() {
  if (!threads_.empty()) return ::getpid() == owner_;
  if (start_failed_) return false;
  const int workers = threads_wanted_ - 1;
  if (workers <= 0) {
    start_failed_ = true;
    return false;
  }
  // The workers take no signal: a program that waits for its signals on one thread, or
  // handles them there, keeps doing so.
  try {
    for (int i = 0; i < workers; ++i) threads_.push_back(StartQuietThread([this] { Work(); }));
  } catch (const std::system_error&) {
    // Whatever started still works; with none the caller does everything.
  }
  owner_ = ::getpid();
  start_failed_ = threads_.empty();
  return !threads_.empty();
}

void WorkerPool::RunJobs(const std::function<void(std::size_t)>& job, std::size_t count) {
  for (std::size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count;) {
    job(i);
    if (completed_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_all();
    }
  }
}

void WorkerPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& job) {
  // One round at a time: a caller that finds the pool busy (another thread's search) runs its
  // own calls itself rather than wait.
  std::unique_lock<std::mutex> round(round_mutex_, std::try_to_lock);
  if (count < kMinParallelCount || !round.owns_lock() || !Started()) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    completed_.store(0, std::memory_order_relaxed);
    ++round_;
  }
  wake_.notify_all();
  RunJobs(job, count);
  std::unique_lock<std::mutex> lock(mutex_);
  // Every call done, and no worker still inside the round, before the job goes out of scope.
  done_.wait(lock,
             [&] { return completed_.load(std::memory_order_acquire) == count && joined_ == 0; });
  job_ = nullptr;
}

void WorkerPool::Work() {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || round_ != seen; });
    if (stop_) return;
    seen = round_;
    if (job_ == nullptr) continue;  // woke after the round was over
    const std::function<void(std::size_t)>* job = job_;
    std::size_t count = count_;
    ++joined_;
    lock.unlock();
    RunJobs(*job, count);
    lock.lock();
    if (--joined_ == 0) done_.notify_all();
  }
}

}  // namespace sumbra::platform
