// Searches made ahead of their turn: while the pass handles one folder, the folders it will
// search next are read and looked at by the worker pool's threads, each search whole on one
// thread, so the pass finds each one done when it gets there. Nothing is kept from before a
// change made through the layer: a search made ahead is handed out only when no change has
// ended since it began.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_fs.h"
#include "platform/search_state.h"
#include "platform/worker_pool.h"

namespace sumbra::platform {

// What one search gave: its entries or why it failed, and its notices in the order they
// arose, to be told on the thread that takes it.
struct SearchOutcome {
  int code = 0;
  DosError error;
  std::shared_ptr<SearchState> state;
  std::vector<std::pair<NoticeKind, NoticeText>> notices;
};

class AheadSearches {
 public:
  using Search = std::function<void(const std::string& pattern, int attr_mask, SearchOutcome&)>;

  // search makes one search; it must be safe to run beside the layer's other calls and
  // beside itself. The searches run on pool's threads while no round of it needs them.
  AheadSearches(WorkerPool& pool, Search search);
  ~AheadSearches();
  AheadSearches(const AheadSearches&) = delete;
  AheadSearches& operator=(const AheadSearches&) = delete;

  // The searches the caller will make next, in that order, each with attr_mask: they replace
  // those asked for before with the same mask, and one already made or under way for a
  // pattern asked again is kept. An empty list gives up every search made ahead with that
  // mask. A pool without threads makes none.
  void Ask(const std::vector<std::string>& patterns, int attr_mask);

  // The outcome of a search asked for ahead, once it is done (waiting for one under way), when
  // no change has ended since it began; nothing when it was not asked for, not begun yet, or
  // made before a change: the caller then searches itself. Either way it is no longer held.
  std::optional<SearchOutcome> Take(const std::string& pattern, int attr_mask);

  // Called after every change made through the layer (a file written, deleted, created, an
  // attribute, the current folder): every search begun before it is out of date.
  void Changed() { changes_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  struct Request {
    std::string pattern;
    int attr_mask = 0;
    enum class Stage { kWaiting, kRunning, kDone } stage = Stage::kWaiting;
    std::uint64_t changes_at_start = 0;
    SearchOutcome outcome;
  };

  // One waiting search, made on the pool thread that calls it, if there is room for it.
  void RunNext();
  bool MayStart() const;
  std::size_t Waiting() const;

  WorkerPool& pool_;
  Search search_;
  std::atomic<std::uint64_t> changes_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::shared_ptr<Request>> requests_;  // in the order the caller will search
  pid_t owner_ = 0;                                 // the process that asked for them
  std::size_t active_ = 0;                          // pool threads making searches
  bool starved_ = false;                            // a search waits for room
  int small_in_a_row_ = 0;  // searches taken too small to gain from being made ahead
  unsigned asks_ = 0;
};

}  // namespace sumbra::platform
