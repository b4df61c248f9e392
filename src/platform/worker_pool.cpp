#include "platform/worker_pool.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/quiet_thread.h"

namespace sumbra::platform {

namespace {

// Below this many calls a round costs more in waking threads than it saves.
constexpr std::size_t kMinParallelCount = 32;

// Set on the pool's own threads: a round one of them begins (from its background work) needs
// neither the size lock nor the start, which a SetThreads waiting for it may hold.
thread_local bool on_pool_thread = false;

}  // namespace

WorkerPool::~WorkerPool() {
  std::lock_guard<std::mutex> start(start_mutex_);
  StopThreads();
}

void WorkerPool::SetThreads(int threads) {
  const int wanted = std::clamp(threads, 1, kMaxJobs);
  {
    // A child after fork keeps running every call itself: the locks may have been held by
    // the parent's threads at the fork.
    std::lock_guard<std::mutex> start(start_mutex_);
    if (!threads_.empty() && ::getpid() != owner_) return;
  }
  std::unique_lock<std::shared_mutex> sized(size_mutex_);  // never while a round runs
  std::lock_guard<std::mutex> start(start_mutex_);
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
  std::lock_guard<std::mutex> start(start_mutex_);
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

void WorkerPool::RunJobs(Round& round) {
  for (std::size_t i; (i = round.next.fetch_add(1, std::memory_order_relaxed)) < round.count;) {
    (*round.job)(i);
    if (round.completed.fetch_add(1, std::memory_order_acq_rel) + 1 == round.count) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_all();
    }
  }
}

WorkerPool::Round* WorkerPool::OpenRound() const {
  for (Round* round : rounds_) {
    if (round->next.load(std::memory_order_relaxed) < round->count) return round;
  }
  return nullptr;
}

void WorkerPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::shared_lock<std::shared_mutex> sized(size_mutex_, std::defer_lock);
  if (!on_pool_thread) sized.lock();
  if (count < kMinParallelCount || (!on_pool_thread && !Started())) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  Round round;
  round.job = &job;
  round.count = count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rounds_.push_back(&round);
  }
  wake_.notify_all();
  RunJobs(round);
  std::unique_lock<std::mutex> lock(mutex_);
  // Every call done, and no worker still inside the round, before it goes out of scope.
  done_.wait(lock, [&] {
    return round.completed.load(std::memory_order_acquire) == count && round.joined == 0;
  });
  rounds_.erase(std::find(rounds_.begin(), rounds_.end(), &round));
}

void WorkerPool::SetBackground(std::function<void()> work) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!work) done_.wait(lock, [&] { return background_running_ == 0; });
  background_ = std::move(work);
  background_wakes_ = 0;
}

bool WorkerPool::Wake() {
  if (!Started()) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++background_wakes_;
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Work() {
  on_pool_thread = true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Round* round = nullptr;
    wake_.wait(lock, [&] {
      return stop_ || (round = OpenRound()) != nullptr || (background_wakes_ > 0 && background_);
    });
    if (stop_) return;
    if (!round) {
      // Rounds first: a caller waits for each; the background work only keeps ahead.
      --background_wakes_;
      ++background_running_;
      std::function<void()> work = background_;
      lock.unlock();
      work();
      lock.lock();
      if (--background_running_ == 0) done_.notify_all();
      continue;
    }
    ++round->joined;
    lock.unlock();
    RunJobs(*round);
    lock.lock();
    if (--round->joined == 0) done_.notify_all();
  }
}

}  // namespace sumbra::platform
