#include "platform/dos/ahead_searches.h"

#include <unistd.h>

#include <algorithm>

namespace sumbra::platform {

namespace {

// What the searches made ahead and not yet taken may hold at most, in entries: a tree of
// large folders must not be held in memory ahead of the pass, only kept busy.
constexpr std::size_t kMostEntriesAhead = 32768;

// A search of fewer entries costs less than handing it to another thread and back: after this
// many such in a row, searches are made in their turn, with one made ahead now and then to
// see whether the folders grew.
constexpr std::size_t kWorthAhead = 16;
constexpr int kSmallInARow = 8;
constexpr unsigned kProbeEvery = 16;

}  // namespace

AheadSearches::AheadSearches(WorkerPool& pool, Search search)
    : pool_(pool), search_(std::move(search)) {
  pool_.SetBackground([this] { RunNext(); });
}

AheadSearches::~AheadSearches() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }
  pool_.SetBackground({});  // waits for the searches under way
}

void AheadSearches::Ask(const std::vector<std::string>& patterns, int attr_mask) {
  std::size_t fresh = 0;
  std::size_t wanted = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<Request>> asked;
    asked.reserve(patterns.size());
    // Those of other masks stay, ahead of these: they were asked for first.
    for (auto& request : requests_) {
      if (request->attr_mask != attr_mask) asked.push_back(std::move(request));
    }
    // After a run of small searches one search is made ahead now and then, not a window.
    std::size_t room = patterns.size();
    if (small_in_a_row_ >= kSmallInARow) room = asks_++ % kProbeEvery == 0 ? 1 : 0;
    for (const std::string& pattern : patterns) {
      auto same = std::find_if(requests_.begin(), requests_.end(), [&](const auto& request) {
        return request && request->pattern == pattern && request->attr_mask == attr_mask;
      });
      if (same != requests_.end()) {
        asked.push_back(std::move(*same));
        continue;
      }
      if (fresh == room) continue;
      auto request = std::make_shared<Request>();
      request->pattern = pattern;
      request->attr_mask = attr_mask;
      asked.push_back(std::move(request));
      ++fresh;
    }
    // A search under way that is no longer asked for ends on its own, and is then dropped.
    requests_ = std::move(asked);
    owner_ = ::getpid();
    // Each thread at work goes on to the next search, so only those missing are woken.
    const std::size_t waiting = Waiting();
    wanted = waiting > active_ ? std::min(fresh, waiting - active_) : 0;
  }
  for (std::size_t i = 0; i < wanted; ++i) {
    if (!pool_.Wake()) {
      // No thread to make them: the caller searches each in its turn.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.clear();
      return;
    }
  }
}

std::optional<SearchOutcome> AheadSearches::Take(const std::string& pattern, int attr_mask) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto at = std::find_if(requests_.begin(), requests_.end(), [&](const auto& request) {
    return request->pattern == pattern && request->attr_mask == attr_mask;
  });
  if (at == requests_.end()) return std::nullopt;
  std::shared_ptr<Request> request = *at;
  requests_.erase(at);
  if (request->stage == Request::Stage::kWaiting) return std::nullopt;
  if (request->stage == Request::Stage::kRunning) {
    // A child after fork has none of the threads that make these searches.
    if (::getpid() != owner_) return std::nullopt;
    done_.wait(lock, [&] { return request->stage == Request::Stage::kDone; });
  }
  const std::size_t entries = request->outcome.state ? request->outcome.state->entries.size() : 0;
  small_in_a_row_ = entries < kWorthAhead ? small_in_a_row_ + 1 : 0;
  const bool room = starved_ && MayStart();
  if (room) starved_ = false;
  lock.unlock();
  // Room for the searches that waited for it.
  if (room) pool_.Wake();
  if (request->changes_at_start != changes_.load(std::memory_order_acquire)) return std::nullopt;
  return std::move(request->outcome);
}

std::size_t AheadSearches::Waiting() const {
  return static_cast<std::size_t>(std::count_if(
      requests_.begin(), requests_.end(),
      [](const auto& request) { return request->stage == Request::Stage::kWaiting; }));
}

bool AheadSearches::MayStart() const {
  std::size_t held = 0;
  for (const auto& request : requests_) {
    if (request->stage != Request::Stage::kDone) continue;
    if (request->outcome.state) held += request->outcome.state->entries.size();
  }
  return held < kMostEntriesAhead;
}

void AheadSearches::RunNext() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++active_;
  struct Leave {
    std::size_t& active;
    ~Leave() { --active; }
  } leave{active_};  // under the lock, as it is held again at every way out
  // A thread awake goes on with the next search while there is one: waking another costs
  // more than a small folder's search.
  for (;;) {
    if (!MayStart()) {
      starved_ = true;  // a Take wakes the pool again
      return;
    }
    auto next = std::find_if(requests_.begin(), requests_.end(), [](const auto& request) {
      return request->stage == Request::Stage::kWaiting;
    });
    if (next == requests_.end()) return;
    std::shared_ptr<Request> request = *next;
    request->stage = Request::Stage::kRunning;
    request->changes_at_start = changes_.load(std::memory_order_acquire);
    lock.unlock();
    SearchOutcome outcome;
    search_(request->pattern, request->attr_mask, outcome);
    lock.lock();
    request->outcome = std::move(outcome);
    request->stage = Request::Stage::kDone;
    done_.notify_all();
  }
}

}  // namespace sumbra::platform
