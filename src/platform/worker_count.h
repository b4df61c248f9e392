// How many threads the setting Option/Jobs (--jobs N) asks for: one setting sizes both the
// workers that copy files and the threads that share a search's looks.
#pragma once

namespace sumbra::platform {

// The most threads a setting may ask for.
inline constexpr int kMaxJobs = 64;

// The threads a setting asks for: 1 to kMaxJobs as given; anything else (0, the default) the
// number of cores, at most 8.
int WorkerCount(int jobs_setting);

}  // namespace sumbra::platform
