#pragma once

// A benchmark's setup and timed steps must succeed: a failure prints the error and aborts the run.

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/result.h"

namespace quorex::bench {

template <class T>
T must(Result<T> result) {
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    std::abort();
  }
  return std::move(*result);
}

inline void must(const Status& done) {
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().c_str());
    std::abort();
  }
}

}  // namespace quorex::bench
