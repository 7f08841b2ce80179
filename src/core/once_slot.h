#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace quorex {

// A slot that is filled at most once and never emptied. Readers never wait: they see
// either the empty slot or the finished value.
template <class T>
class OnceSlot {
 public:
  std::shared_ptr<T> get() const { return value_.load(std::memory_order_acquire); }

  // Fills the slot with make() unless it is filled already; `make` runs at most once even
  // when several threads call at the same time. Returns the slot's value.
  template <class Make>
  std::shared_ptr<T> get_or_fill(Make&& make) {
    if (auto existing = get()) return existing;
    std::scoped_lock lock(fill_mutex_);
    if (auto existing = get()) return existing;
    std::shared_ptr<T> made = make();
    value_.store(made, std::memory_order_release);
    return made;
  }

 private:
  std::atomic<std::shared_ptr<T>> value_;
  std::mutex fill_mutex_;
};

}  // namespace quorex
