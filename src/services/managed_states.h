#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorex::services {

// The cancel map of running searches, keyed by search generation.
struct SearchCancelState {
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<std::atomic_bool>> running;
};

}  // namespace quorex::services
