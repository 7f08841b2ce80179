#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorex::bench {

// Wall-clock seconds of one run of `work`.
double seconds_of(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of `runs` runs of `work`, in seconds.
double best_seconds_of(int runs, const auto& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, seconds_of(work));
  return best;
}

// A run's wall-clock seconds and the CPU seconds it cost (user and system): on a loaded machine the
// wall time follows the scheduler, the CPU time the work.
struct Times {
  double wall = 0;
  double cpu = 0;
};

inline double process_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Times times_of(const auto& work) {
  const double cpu = process_cpu_seconds();
  const double wall = seconds_of(work);
  return {wall, process_cpu_seconds() - cpu};
}

// The median wall and the median CPU time of a list of runs, each taken apart.
inline Times median_times(std::vector<Times> runs) {
  auto middle = [&](auto field) {
    std::vector<double> values;
    for (const Times& t : runs) values.push_back(t.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  return {middle(&Times::wall), middle(&Times::cpu)};
}

// The machine's one-minute load beside its CPU count, as a figure is printed with it.
inline std::string load_text() {
  double load[1] = {0};
  if (::getloadavg(load, 1) != 1) return "load unknown";
  char text[64];
  std::snprintf(text, sizeof text, "load %.1f on %ld CPUs", load[0], ::sysconf(_SC_NPROCESSORS_ONLN));
  return text;
}

// Before a read is timed: the writes of the steps before reach the disk, so that their write-back
// falls in no timing of the read or of its peer.
inline void settle_writes() { ::sync(); }

}  // namespace quorex::bench
