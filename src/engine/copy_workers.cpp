#include "engine/copy_workers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/quiet_thread.h"

namespace sumbra {
namespace {

// How often the pass gets a turn while it waits: well inside the 50 ms a window may go
// without handling its events.
constexpr auto kTurnInterval = std::chrono::milliseconds(25);

}  // namespace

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
    slot->finished = true;
  }
  std::uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket = slot->ticket = next_ticket_++;
    if (!slot->finished) queued_.push_back(slot.get());
    in_hand_.push_back(std::move(slot));
  }
  work_.notify_one();
  return ticket;
}

std::size_t CopyWorkers::InHand() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return in_hand_.size();
}

void CopyWorkers::StageOne(Slot& slot) {
  std::shared_ptr<Counters> counters = slot.counters;
  if (counters->abandoned.load(std::memory_order_relaxed)) {
    slot.result.error = {ECANCELED,
                         "copy " + slot.source,
                         "abandoned before it was copied",
                         {},
                         platform::ErrorSide::kNone};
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
  slot.result.copy =
      fs_.StageCopy(slot.source, slot.destination, progress, slot.durability, &slot.result.error);
}

void CopyWorkers::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return ending_ || !queued_.empty(); });
    if (queued_.empty()) return;
    Slot* slot = queued_.front();
    queued_.pop_front();
    lock.unlock();
    // The slot stays in hand until it is finished: Take and DropAll wait for that.
    StageOne(*slot);
    lock.lock();
    slot->finished = true;
    done_.notify_all();
  }
}

StageResult CopyWorkers::Take(std::uint64_t ticket,
                              const std::function<void(std::uint64_t, std::uint64_t)>& turn) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (in_hand_.empty() || in_hand_.front()->ticket != ticket) {
    // Copies are taken in the order they were handed out; anything else is a fault of the
    // caller, told as a copy that did not happen rather than one published out of turn.
    return {nullptr, {EINVAL, "copy out of turn", "copy out of turn", {}, {}}};
  }
  Slot* slot = in_hand_.front().get();
  auto next_turn = std::chrono::steady_clock::now() + kTurnInterval;
  while (!done_.wait_until(lock, next_turn, [slot] { return slot->finished; })) {
    std::shared_ptr<Counters> counters = slot->counters;
    lock.unlock();
    turn(counters->copied.load(std::memory_order_relaxed),
         counters->total.load(std::memory_order_relaxed));
    lock.lock();
    next_turn = std::chrono::steady_clock::now() + kTurnInterval;
  }
  StageResult result = std::move(slot->result);
  in_hand_.pop_front();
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
    for (Slot* slot : queued_) slot->finished = true;
    queued_.clear();
    done_.wait(lock, [this] {
      return std::all_of(in_hand_.begin(), in_hand_.end(),
                         [](const auto& slot) { return slot->finished; });
    });
    dropped.swap(in_hand_);
  }
  // Destroyed outside the lock: dropping a staged copy is a call into the file system.
}

}  // namespace sumbra
