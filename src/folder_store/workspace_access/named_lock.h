#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace quorex::folder_store {

// A blocking lock of a workspace runtime that stays poisoned once an exception left a holder:
// every later attempt fails with "Workspace runtime <name> lock was poisoned".
class NamedLock {
 public:
  // `before_lock` runs before every attempt (a lock-order check).
  explicit NamedLock(std::string name, void (*before_lock)() = nullptr)
      : name_(std::move(name)), before_lock_(before_lock) {}
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Released when dropped; marks the lock poisoned when dropped while an exception unwinds
  // past the point where it was taken.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : lock_(std::exchange(other.lock_, nullptr)), exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() { release(); }

    void release() {
      if (!lock_) return;
      if (std::uncaught_exceptions() > exceptions_) lock_->poisoned_ = true;
      std::exchange(lock_, nullptr)->mutex_.unlock();
    }

   private:
    friend class NamedLock;
    explicit Guard(NamedLock& lock) : lock_(&lock), exceptions_(std::uncaught_exceptions()) {}
    NamedLock* lock_;
    int exceptions_;
  };

  Result<Guard> lock() {
    if (before_lock_) before_lock_();
    mutex_.lock();
    if (poisoned_) {
      mutex_.unlock();
      return fail(poisoned_message(name_));
    }
    return Guard(*this);
  }

  // None, without waiting, while another holder has the lock or when it is poisoned.
  std::optional<Guard> try_lock() {
    if (!mutex_.try_lock()) return std::nullopt;
    if (poisoned_) {
      mutex_.unlock();
      return std::nullopt;
    }
    return Guard(*this);
  }

  const std::string& name() const { return name_; }
  bool poisoned() {
    std::scoped_lock lock(mutex_);
    return poisoned_;
  }
  // The same without waiting for a holder: true once a holder unwound by an exception let go.
  bool seen_poisoned() const { return poisoned_.load(); }

  static std::string poisoned_message(std::string_view name) {
    return "Workspace runtime " + std::string(name) + " lock was poisoned";
  }

 private:
  std::string name_;
  void (*before_lock_)() = nullptr;
  std::mutex mutex_;
  std::atomic<bool> poisoned_ = false;
};

}  // namespace quorex::folder_store
