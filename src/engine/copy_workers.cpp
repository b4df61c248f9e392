#include "engine/copy_workers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/quiet_thread.h"
#include "platform/usable_cores.h"

namespace sumbra {
namespace {

// The pass's own thread keeps one core busy publishing; with no more than this many cores the
// workers only take turns with it, and a copy in hand is quicker (W1 on two cores: 2.5 s with
// two workers, 2.0 s with one).
constexpr unsigned kFewestCoresForWorkers = 3;
// How often the pass gets a turn while it waits: well inside the 50 ms a window may go
// without handling its events.
constexpr auto kTurnInterval = std::chrono::milliseconds(25);

platform::DosError Abandoned(const std::string& source, const char* when) {
  return {ECANCELED,
          "copy " + source,
          "copy " + source + ": abandoned " + when,
          {},
          platform::ErrorSide::kNone};
}

}  // namespace

int CopyWorkerCount(int jobs_setting) {
  const bool asked = jobs_setting >= 1 && jobs_setting <= kMaxJobs;
  if (!asked && platform::UsableCores() < kFewestCoresForWorkers) return 1;
  return WorkerCount(jobs_setting);
}

CopyWorkers::CopyWorkers(platform::DosFs& fs, int threads, platform::CopyProgress on_pass_thread)
    : fs_(fs),
      threads_wanted_(std::max(threads, 1)),
      on_pass_thread_(std::move(on_pass_thread)),
      pass_thread_(std::this_thread::get_id()) {}

CopyWorkers::~CopyWorkers() {
  DropAll();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void CopyWorkers::Start() {
  // Started with the first copy, so a pass with nothing to copy starts no thread.
  if (!threads_.empty()) return;
  try {
    for (int i = 0; i < threads_wanted_; ++i) {
      threads_.push_back(platform::StartQuietThread([this] { Work(); }));
    }
  } catch (const std::system_error&) {
    // Whatever started still works; with none the copies are staged on the pass's thread.
  }
}

bool CopyWorkers::MayBegin() const {
  // No more copies begun and not taken than there are workers: a stop gives up at most that
  // many files in hand, and a later file is not begun while the earlier ones wait their turn.
  return !queued_.empty() && begun_ < threads_.size();
}

bool CopyWorkers::WantsAnotherWorker() const {
  // A worker that is awake goes on to the next copy itself when it is done with one, and
  // waking a thread is the dearest thing the pass does for a small file. So a sleeping one is
  // woken only once half the workers' share of copies is taken, and only for more queued
  // copies than those awake take in two rounds: one wake for several files.
  const std::size_t awake = threads_.size() - static_cast<std::size_t>(idle_);
  return idle_ > 0 && MayBegin() && begun_ <= threads_.size() / 2 && queued_.size() > 2 * awake;
}

std::uint64_t CopyWorkers::Stage(std::string source, std::string destination,
                                 platform::CopyDurability durability) {
  Start();
  auto slot = std::make_unique<Slot>();
  slot->source = std::move(source);
  slot->destination = std::move(destination);
  slot->durability = durability;
  slot->counters = std::make_shared<Counters>();
  if (threads_.empty()) {
    // No worker could be started: the copy is staged here, now, as a pass of one would.
    StageOne(*slot);
    slot->state = State::kStaged;
  }
  std::uint64_t ticket = 0;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket = slot->ticket = next_ticket_++;
    if (slot->state == State::kQueued) queued_.push_back(slot.get());
    in_hand_.push_back(std::move(slot));
    wake = WantsAnotherWorker();
  }
  if (wake) work_.notify_one();
  return ticket;
}

std::size_t CopyWorkers::InHand() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return in_hand_.size();
}

void CopyWorkers::StageOne(Slot& slot) {
  std::shared_ptr<Counters> counters = slot.counters;
  if (counters->abandoned.load(std::memory_order_relaxed)) {
    slot.error = Abandoned(slot.source, "before it was copied");
    return;
  }
  // Kept by a staged copy that does its work when published, so it holds what it uses.
  platform::CopyProgress progress = [counters, pass = on_pass_thread_, pass_thread = pass_thread_](
                                        std::uint64_t copied, std::uint64_t total) {
    if (std::this_thread::get_id() == pass_thread) return pass(copied, total);
    counters->copied.store(copied, std::memory_order_relaxed);
    counters->total.store(total, std::memory_order_relaxed);
    return !counters->abandoned.load(std::memory_order_relaxed);
  };
  slot.copy = fs_.StageCopy(slot.source, slot.destination, progress, slot.durability, &slot.error);
}

void CopyWorkers::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!ending_ && !MayBegin()) {
      ++idle_;
      work_.wait(lock);
      --idle_;
    }
    if (ending_) return;
    Slot* slot = queued_.front();
    queued_.pop_front();
    slot->state = State::kStaging;
    ++begun_;
    lock.unlock();
    // The slot stays in hand until it is staged: Take and DropAll wait for that.
    StageOne(*slot);
    lock.lock();
    slot->state = State::kStaged;
    if (waits_for_ == slot->ticket || waits_for_ == kAnyTicket) done_.notify_all();
  }
}

StageResult CopyWorkers::Take(std::uint64_t ticket,
                              const std::function<void(std::uint64_t, std::uint64_t)>& turn) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (in_hand_.empty() || in_hand_.front()->ticket != ticket) {
    // Copies are taken in the order they were handed out; anything else is a fault of the
    // caller, told as a copy that did not happen rather than one published out of turn.
    return {false, {}, {}, {EINVAL, "copy out of turn", "copy out of turn", {}, {}}};
  }
  Slot* slot = in_hand_.front().get();
  auto next_turn = std::chrono::steady_clock::now() + kTurnInterval;
  while (slot->state != State::kStaged) {
    // The pass caught up with the workers awake: one more is woken before it sleeps. Each
    // such wait adds one, so as many come to work as it takes to stay ahead of the pass (all
    // of them on a cold disk, which keeps each waiting for it), without the pass waking them
    // all for every wait.
    if (idle_ > 0 && MayBegin()) work_.notify_one();
    waits_for_ = ticket;
    const bool woken = done_.wait_until(lock, next_turn) == std::cv_status::no_timeout;
    waits_for_ = kNoTicket;
    if (!woken && slot->state != State::kStaged) {
      std::shared_ptr<Counters> counters = slot->counters;
      lock.unlock();
      turn(counters->copied.load(std::memory_order_relaxed),
           counters->total.load(std::memory_order_relaxed));
      lock.lock();
      next_turn = std::chrono::steady_clock::now() + kTurnInterval;
    }
  }
  std::unique_ptr<Slot> taken = std::move(in_hand_.front());
  in_hand_.pop_front();
  if (!threads_.empty()) --begun_;  // staged by a worker
  const bool abandoned = taken->counters->abandoned.load(std::memory_order_relaxed);
  const bool wake = WantsAnotherWorker();
  lock.unlock();
  if (wake) work_.notify_one();

  StageResult result;
  if (taken->copy && abandoned) {
    // Given up while its worker was at it, and finished before the worker heard: the copy is
    // dropped all the same, as one made on the pass's thread fails at the chunk after the
    // abandon, so whether it stays never depends on which thread was the quicker.
    taken->copy.reset();
    result.error = Abandoned(taken->source, "while it was copied");
  } else if (taken->copy) {
    result.published =
        fs_.PublishCopy(std::move(taken->copy), &result.copied_source, &result.copy, &result.error);
  } else {
    result.error = std::move(taken->error);
  }
  return result;
}

void CopyWorkers::Abandon(std::uint64_t from) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& slot : in_hand_) {
    if (slot->ticket >= from) slot->counters->abandoned.store(true, std::memory_order_relaxed);
  }
}

void CopyWorkers::DropAll() {
  std::deque<std::unique_ptr<Slot>> dropped;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (const auto& slot : in_hand_) slot->counters->abandoned.store(true);
    // Not begun: never begun.
    for (Slot* slot : queued_) slot->state = State::kStaged;
    queued_.clear();
    waits_for_ = kAnyTicket;
    done_.wait(lock, [this] {
      return std::none_of(in_hand_.begin(), in_hand_.end(),
                          [](const auto& slot) { return slot->state == State::kStaging; });
    });
    waits_for_ = kNoTicket;
    dropped.swap(in_hand_);
    begun_ = 0;
  }
  // Destroyed outside the lock: dropping a staged copy is a call into the file system.
}

}  // namespace sumbra
