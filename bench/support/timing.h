#pragma once

#include <chrono>

namespace quorex::bench {

// Wall-clock seconds of one run of `work`.
double seconds_of(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quorex::bench
