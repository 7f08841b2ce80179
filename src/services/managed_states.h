#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "core/poison_mutex.h"

namespace quorex::services {

// The cancel map of running searches, keyed by search generation.
struct SearchCancelState {
  PoisonMutex<std::map<std::uint64_t, std::shared_ptr<std::atomic_bool>>> running{"search cancel map poisoned"};
};

}  // namespace quorex::services
