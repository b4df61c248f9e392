// The workers of a transfer pass: they stage the copies of the files ahead of the one in hand
// (read the source, write the new content where no one sees it), while the pass publishes
// them one after the other in the order of its entries, each in its file's turn: a file whose
// turn has not come is never on disk, so a stop there leaves it as it was. Only StageCopy
// runs on a worker; every other call, and everything a user sees, stays on the pass's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/worker_count.h"

namespace sumbra {

// The setting's rule is the search pool's: one setting sizes both.
using platform::kMaxJobs;
using platform::WorkerCount;

// The workers that copy a pass's files: as the setting asks, but by default one where this
// process may run on two cores or fewer.
int CopyWorkerCount(int jobs_setting);

// What became of one file's copy: published (with the stamps PublishCopy gives), or not, and
// why. A copy that failed to be staged or published left the old destination as it was.
struct StageResult {
  bool published = false;
  platform::FileStamp copied_source;
  platform::FileStamp copy;
  platform::DosError error;
};

class CopyWorkers {
 public:
  // on_pass_thread is the pass's own progress: a backend that stages nothing does the copy
  // when it is published, on the pass's thread, and there progress is reported and events
  // handled as in a copy made there.
  CopyWorkers(platform::DosFs& fs, int threads, platform::CopyProgress on_pass_thread);
  // Drops every copy in hand, once no worker holds it.
  ~CopyWorkers();
  CopyWorkers(const CopyWorkers&) = delete;
  CopyWorkers& operator=(const CopyWorkers&) = delete;

  // Queues the copy of one file; the ticket numbers copies in the order of these calls, and
  // they are taken in that order. No more are begun at once than there are workers.
  std::uint64_t Stage(std::string source, std::string destination,
                      platform::CopyDurability durability);
  // Copies queued and neither taken nor dropped.
  std::size_t InHand() const;

  // Publishes the oldest copy in hand, whose ticket this must be, once its worker is done, and
  // tells what became of it. While it waits, turn(copied, total) runs at least every 25 ms
  // with that copy's counts, on this thread and without any lock held, so the pass can report
  // and handle events. A copy abandoned before it is taken is never published: its result is
  // the abandon.
  StageResult Take(std::uint64_t ticket,
                   const std::function<void(std::uint64_t, std::uint64_t)>& turn);
  // The copies with this ticket or a later one are given up: a worker staging one stops at
  // its next chunk, and one not begun is never begun.
  void Abandon(std::uint64_t from);
  // Gives up every copy in hand, waits until no worker holds one and drops them all, so
  // nothing they staged stays behind.
  void DropAll();

 private:
  // What a worker tells the pass while it stages, and what the pass tells it back.
  struct Counters {
    std::atomic<std::uint64_t> copied{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> abandoned{false};
  };
  enum class State {
    kQueued,   // not begun
    kStaging,  // a worker stages it
    kStaged,   // staged, or failed to be: waiting to be taken
  };
  struct Slot {
    std::uint64_t ticket = 0;
    std::string source;
    std::string destination;
    platform::CopyDurability durability = platform::CopyDurability::kCached;
    std::shared_ptr<Counters> counters;
    State state = State::kQueued;                // under mutex_
    std::unique_ptr<platform::StagedCopy> copy;  // once staged
    platform::DosError error;                    // why there is no copy
  };

  void Work();
  void StageOne(Slot& slot);
  bool MayBegin() const;            // a worker may begin the next queued copy; under the lock
  bool WantsAnotherWorker() const;  // a sleeping worker is to be woken; under the lock
  void Start();

  platform::DosFs& fs_;
  const int threads_wanted_;
  const platform::CopyProgress on_pass_thread_;
  const std::thread::id pass_thread_;
  mutable std::mutex mutex_;
  std::condition_variable work_;               // a copy may be begun, or the workers are to end
  std::condition_variable done_;               // the copy the pass waits for is staged
  std::deque<std::unique_ptr<Slot>> in_hand_;  // ticket order
  std::deque<Slot*> queued_;                   // not begun, ticket order
  std::uint64_t next_ticket_ = 0;
  std::size_t begun_ = 0;  // copies begun and not yet taken: at most one a worker
  int idle_ = 0;           // workers asleep, waiting for a copy they may begin
  // The copy the pass sleeps for in Take, or in DropAll any of them (kAnyTicket).
  std::uint64_t waits_for_ = kNoTicket;
  bool ending_ = false;
  std::vector<std::thread> threads_;

  static constexpr std::uint64_t kNoTicket = ~std::uint64_t{0};
  static constexpr std::uint64_t kAnyTicket = kNoTicket - 1;
};

}  // namespace sumbra
