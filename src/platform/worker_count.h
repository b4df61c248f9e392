// How many threads the setting Option/Jobs (--jobs N) asks for: one setting sizes both the
// workers that copy files and the threads that share a search's looks.
#pragma once

namespace sumbra::platform {

// The most threads a setting may ask for.
inline constexpr int kMaxJobs = 64;

// The threads a setting asks for: 1 to kMaxJobs as given; anything else (0, the default) the
// number of cores this process may run on, at most 8.
int WorkerCount(int jobs_setting);

// The threads that share a search's looks: as many as the setting asks for, but never fewer
// than the four a search has always had. Looks wait on the disk, not the processor, so even
// one job or two cores gain from them, and a run of one job must not search slower than runs
// always did.
inline constexpr int kFewestSearchThreads = 4;
int SearchThreadCount(int jobs_setting);

}  // namespace sumbra::platform
