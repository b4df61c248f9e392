#include "platform/worker_count.h"

#include <algorithm>
#include <thread>

#include "platform/usable_cores.h"

namespace sumbra::platform {

namespace {

// A default of more threads than this gains nothing on the disks this program meets and
// leaves the machine to nothing else.
constexpr int kMostDefaultJobs = 8;

}  // namespace

int WorkerCount(int jobs_setting) {
  if (jobs_setting >= 1 && jobs_setting <= kMaxJobs) return jobs_setting;
  const unsigned cores = UsableCores();
  return std::clamp(static_cast<int>(cores), 1, kMostDefaultJobs);
}

int SearchThreadCount(int jobs_setting) {
  return std::max(WorkerCount(jobs_setting), kFewestSearchThreads);
}

}  // namespace sumbra::platform
