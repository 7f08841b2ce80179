#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "core/result.h"

namespace quorex {

// A mutex whose holder may fail: when an exception escapes while it is held, the
// mutex stays unusable for the rest of the run and every later lock fails with its message
// ("Folder Store lock is poisoned").
template <class T>
class PoisonMutex {
 public:
  template <class... Args>
  explicit PoisonMutex(std::string poisoned_message, Args&&... args)
      : poisoned_message_(std::move(poisoned_message)), value_(std::forward<Args>(args)...) {}

  // Runs fn(T&) under the lock. An exception from fn poisons the mutex and is rethrown.
  template <class Fn>
  auto with(Fn&& fn) -> Result<decltype(fn(std::declval<T&>()))> {
    std::unique_lock lock(mutex_);
    if (poisoned_) return fail(poisoned_message_);
    struct Held {
      Held() { ++held_here_; }
      ~Held() { --held_here_; }
    } held;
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
    std::scoped_lock lock(mutex_);
    return poisoned_;
  }

  // True while the calling thread runs inside with() of a lock of this type; lock-order
  // checks read it.
  static bool held_by_this_thread() { return held_here_ > 0; }

 private:
  static inline thread_local int held_here_ = 0;
  std::string poisoned_message_;
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace quorex
