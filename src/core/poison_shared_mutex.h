#pragma once

#include <shared_mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "core/result.h"

namespace quorex {

// A read-write lock over a value. A writer that throws poisons it like PoisonMutex: every
// later read or write fails with its message. Readers get const access and cannot poison it.
template <class T>
class PoisonSharedMutex {
 public:
  template <class... Args>
  explicit PoisonSharedMutex(std::string poisoned_message, Args&&... args)
      : poisoned_message_(std::move(poisoned_message)), value_(std::forward<Args>(args)...) {}

  // Runs fn(const T&) under the shared lock.
  template <class Fn>
  auto read(Fn&& fn) const -> Result<decltype(fn(std::declval<const T&>()))> {
    std::shared_lock lock(mutex_);
    if (poisoned_) return fail(poisoned_message_);
    if constexpr (std::is_void_v<decltype(fn(value_))>) {
      fn(value_);
      return {};
    } else {
      return fn(value_);
    }
  }

  // Runs fn(T&) under the exclusive lock. An exception from fn poisons the lock and is rethrown.
  template <class Fn>
  auto write(Fn&& fn) -> Result<decltype(fn(std::declval<T&>()))> {
    std::unique_lock lock(mutex_);
    if (poisoned_) return fail(poisoned_message_);
    try {
      if constexpr (std::is_void_v<decltype(fn(value_))>) {
        fn(value_);
        return {};
      } else {
        return fn(value_);
      }
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool poisoned() const {
    std::shared_lock lock(mutex_);
    return poisoned_;
  }

 private:
  std::string poisoned_message_;
  mutable std::shared_mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace quorex
