// What the machine gave a benchmark: the processors it may run on and the load around it.
#pragma once

#include <algorithm>
#include <fstream>
#include <sched.h>
#include <thread>

// The processors this process may run on (all of them unless taskset or the like said fewer).
inline int ProcessorsToRunOn() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, CPU_COUNT(&set));
}

// The one-minute load average, which counts the benchmark's own threads too; -1 when unknown.
inline double LoadAverage() {
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}
