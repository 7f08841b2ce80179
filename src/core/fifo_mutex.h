#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quorex {

// A mutex taken in the order its lockers came: a holder that lets go and locks again at once
// (a loop of short batches) queues behind a thread already waiting, instead of overtaking it as
// it may with std::mutex. Meets Lockable, so std::unique_lock holds it.
class FifoMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
  }

  // Taken only when nobody holds it or waits for it.
  bool try_lock() {
    std::scoped_lock guard(mutex_);
    if (serving_ != next_) return false;
    ++next_;
    return true;
  }

  void unlock() {
    {
      std::scoped_lock guard(mutex_);
      ++serving_;
    }
    turn_.notify_all();
  }

  // The lockers that hold it or wait for it.
  std::uint64_t lockers() {
    std::scoped_lock guard(mutex_);
    return next_ - serving_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace quorex
