#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace quorex::testing {

// Values handed over from other threads, in arrival order, with waits for them.
template <class T>
class Collected {
 public:
  void add(T value) {
    {
      std::scoped_lock lock(mutex_);
      items_.push_back(std::move(value));
    }
    arrived_.notify_all();
  }

  // Waits until `done` holds for the values so far; answers whether it did within `limit`.
  template <class Done>
  bool wait_until(Done done, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return done(std::as_const(items_)); });
  }

  bool wait_for_count(std::size_t count, std::chrono::milliseconds limit) {
    return wait_until([count](const std::vector<T>& items) { return items.size() >= count; }, limit);
  }

  std::vector<T> items() {
    std::scoped_lock lock(mutex_);
    return items_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<T> items_;
};

}  // namespace quorex::testing
