// The threads that look at the entries of a search follow the setting that sizes the copies'
// workers, never below the four searches have always had: they share the looks of a large
// folder, and the rows come out the same however many there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/worker_count.h"
#include "results/directory_disp.h"
#include "results/result_log.h"
#include "support/fault_injecting_volume.h"
#include "transfer_fixture.h"

namespace sumbra::testing {
namespace {

// The threads the volume's looks ran on. With more than one thread allowed, a look after the
// first few (those of the paths on the way, before any search) waits, a few seconds at most,
// until a second thread has looked too, so a pool that has threads shows them however fast
// the first thread is.
struct LookThreads {
  std::shared_ptr<VolumeFaults> faults_ = std::make_shared<VolumeFaults>();
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::thread::id> threads;
  bool wait_for_second = false;
  int looks = 0;

  void Watch() {
    faults_->between_steps = [this](std::string_view step) {
      if (step != "look") return;
      // A slow disk: any thread a pool has is given the time to take a look.
      if (!wait_for_second) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::unique_lock<std::mutex> lock(mutex);
      threads.insert(std::this_thread::get_id());
      changed.notify_all();
      if (wait_for_second && ++looks > 10) {
        changed.wait_for(lock, std::chrono::seconds(3), [&] { return threads.size() > 1; });
      }
    };
  }
};

class SearchThreadsTest : protected LookThreads, public TransferTest {
 protected:
  SearchThreadsTest()
      : TransferTest([faults = faults_](const platform::DriveMap& drives) {
          return FaultInjectingVolume::Drives(drives, faults);
        }) {}
};

struct ThreadsCase {
  const char* label;
  int jobs;
  bool listing;  // the folder listing instead of a virtual XCOPY
};

void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.label; }

class SearchThreadsTable : public SearchThreadsTest,
                           public ::testing::WithParamInterface<ThreadsCase> {};

TEST_P(SearchThreadsTable, FollowTheJobsSetting) {
  const ThreadsCase& c = GetParam();
  // Enough entries that a search shares out its looks, also one made ahead of its turn
  // (which looks at a small folder on one thread).
  for (int i = 0; i < 300; ++i) Src("F" + std::to_string(1000 + i) + ".TXT", "x");
  // What the same run shows with one thread, before anything is watched.
  auto run = [&] {
    ClearResults(s_);
    if (c.listing) {
      DirectoryDisp(s_, "S:\\");
    } else {
      SumbraMain(s_);
    }
    return Rows();
  };
  Virtual();
  Mode(3);  // XCOPY
  st().Jobs = 1;
  const std::vector<std::string> one_thread = run();
  ASSERT_GE(one_thread.size(), 300u);

  st().Jobs = c.jobs;
  wait_for_second = true;
  Watch();
  EXPECT_EQ(run(), one_thread);
  // Never fewer than the threads a search has always had, never more than the setting asks
  // for above them.
  EXPECT_GT(threads.size(), 1u);
  EXPECT_LE(threads.size(),
            static_cast<std::size_t>(std::max(c.jobs, platform::kFewestSearchThreads)));
}

INSTANTIATE_TEST_SUITE_P(Runs, SearchThreadsTable,
                         ::testing::Values(ThreadsCase{"VirtualRunOneJob", 1, false},
                                           ThreadsCase{"VirtualRunSixJobs", 6, false},
                                           ThreadsCase{"ListingOneJob", 1, true},
                                           ThreadsCase{"ListingSixJobs", 6, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sumbra::testing
