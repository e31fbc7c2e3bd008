// What the machine gave a benchmark: the processors it may run on and the load around it.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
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

// The machine's processor time so far, from /proc/stat: all of it and the part the host of a
// virtual machine gave to others (steal), in clock ticks.
struct ProcessorTicks {
  long long total = 0;
  long long stolen = 0;
};

inline ProcessorTicks ReadProcessorTicks() {
  ProcessorTicks ticks;
  std::ifstream stat("/proc/stat");
  std::string cpu;
  stat >> cpu;
  long long field = 0;
  for (int i = 0; i < 10 && stat >> field; ++i) {
    ticks.total += field;
    if (i == 7)
      ticks.stolen = field;
  }
  return ticks;
}

// The share of the processor time between two readings that the host took away, 0 to 1; in a
// virtual machine whose host is busy it makes every figure worse.
inline double StolenShare(const ProcessorTicks& from, const ProcessorTicks& to) {
  const long long total = to.total - from.total;
  return total > 0 ? static_cast<double>(to.stolen - from.stolen) / static_cast<double>(total) : 0;
}
