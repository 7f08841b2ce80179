#pragma once

#include <algorithm>
#include <chrono>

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

}  // namespace quorex::bench
