// The cores this process may run on: a program confined to some of the machine's cores (by
// taskset, a container's CPU set) that started a thread for every core of the machine would
// only make its threads take turns on the few it has.
#pragma once

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace sumbra::platform {

// At least 1; the machine's count where the host cannot tell the process's own.
inline unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace sumbra::platform
