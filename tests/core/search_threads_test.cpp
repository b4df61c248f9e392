// The threads that look at the entries of a search follow the setting that sizes the copies'
// workers, never below the four searches have always had: they share the looks of a large
// folder, and the rows come out the same however many there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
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

// Over a tree of many small folders, searched and scanned ahead of their turn with several
// jobs: the rows, the notices (names equal but for case, a name with no DOS form, a link that
// leads out of the drive) and the summary are those of one job, in the same order.
TEST_F(SearchThreadsTest, ATreeSearchedAheadShowsWhatOneJobShows) {
  for (int folder = 0; folder < 30; ++folder) {
    const std::string sub = "D" + std::to_string(10 + folder) + "/";
    for (int i = 0; i < 12; ++i) Src(sub + "F" + std::to_string(i) + ".TXT", "x");
    Src(sub + "E" + std::to_string(folder) + "/G.TXT", "y");
  }
  Src("D12/Twin.txt", "1");
  Src("D12/TWIN.TXT", "2");
  Src("D20/back\\slash.txt", "3");
  std::filesystem::create_symlink("/", drives_.Src() / "D25" / "OUT");
  Virtual();
  Mode(3);  // XCOPY
  auto run = [&] {
    ClearResults(s_);
    host_.notices.clear();
    SumbraMain(s_);
    return std::make_tuple(Rows(), host_.notices, Label(kSummaryLine).Text);
  };
  st().Jobs = 1;
  const auto one_job = run();
  ASSERT_GE(std::get<0>(one_job).size(), 390u);
  ASSERT_GE(std::get<1>(one_job).size(), 3u);
  for (int jobs : {2, 6}) {
    st().Jobs = jobs;
    EXPECT_EQ(run(), one_job) << jobs << " jobs";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SearchThreadsTable,
                         ::testing::Values(ThreadsCase{"VirtualRunOneJob", 1, false},
                                           ThreadsCase{"VirtualRunSixJobs", 6, false},
                                           ThreadsCase{"ListingOneJob", 1, true},
                                           ThreadsCase{"ListingSixJobs", 6, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sumbra::testing
