/*
 * Passes values between threads through one queue that both ends share by shared pointer. Attached
 * senders are counted under the mutex, and the count falling to zero closes the channel, as does
 * the receiver's close or destruction. Receiving sleeps on the condition variable until there is a
 * value or a close, then takes one value under the same lock. A channel once closed stays closed.
 */
#pragma once

// An unbounded multi-producer channel. Senders are copied freely and never block; the channel
// closes when the last sender is gone, or at once through the receiver's close().

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorex {

namespace detail {
template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  // Counts the sender objects that hold this core; guarded by the mutex, like the queue and the
  // closed flag.
  std::size_t senders = 0;
  bool closed = false;
};
}  // namespace detail

template <class T>
class ChannelSender;
template <class T>
class ChannelReceiver;
template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel();

template <class T>
class ChannelSender {
 public:
  ChannelSender() = default;
  ChannelSender(const ChannelSender& other) : core_(other.core_) { join(); }
  // The count stays as it is: the source loses its pointer, so its destructor's leave() does
  // nothing.
  ChannelSender(ChannelSender&& other) noexcept : core_(std::move(other.core_)) {}
  ChannelSender& operator=(const ChannelSender& other) {
    // Without this test, self-assignment of the only sender would close the channel in leave() and
    // then lose the core.
    if (this != &other) {
      leave();
      core_ = other.core_;
      join();
    }
    return *this;
  }
  ChannelSender& operator=(ChannelSender&& other) noexcept {
    if (this != &other) {
      leave();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~ChannelSender() { leave(); }

  // False when the channel is closed; the value is then dropped.
  bool send(T value) const {
    // A default-constructed or moved-from sender has no core and answers as if the channel were
    // closed.
    if (!core_) return false;
    {
      std::scoped_lock lock(core_->mutex);
      if (core_->closed) return false;
      core_->queue.push_back(std::move(value));
    }
    core_->arrived.notify_one();
    return true;
  }

 private:
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();
  explicit ChannelSender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { join(); }

  void join() {
    if (!core_) return;
    std::scoped_lock lock(core_->mutex);
    ++core_->senders;
  }
  void leave() {
    if (!core_) return;
    bool last = false;
    {
      std::scoped_lock lock(core_->mutex);
      last = --core_->senders == 0;
      if (last) core_->closed = true;
    }
    if (last) core_->arrived.notify_all();
    core_.reset();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class ChannelReceiver {
 public:
  enum class Status { Received, TimedOut, Closed };
  struct Outcome {
    Status status;
    std::optional<T> value;
  };

  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&&) noexcept = default;
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() {
    if (core_) close();
  }

  // Waits without a limit; none once the channel is closed. Values still queued at the close
  // are dropped.
  std::optional<T> receive() {
    std::unique_lock lock(core_->mutex);
    // The condition is tested under the lock before sleeping, so a value sent or a close made
    // before the wait is not missed.
    core_->arrived.wait(lock, [&] { return !core_->queue.empty() || core_->closed; });
    return take(lock).value;
  }

  // Waits at most `limit`.
  Outcome receive_for(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(core_->mutex);
    if (!core_->arrived.wait_for(lock, limit, [&] { return !core_->queue.empty() || core_->closed; })) {
      return {Status::TimedOut, std::nullopt};
    }
    return take(lock);
  }

  // Closes the channel whatever senders remain; later sends are dropped.
  void close() {
    {
      std::scoped_lock lock(core_->mutex);
      core_->closed = true;
    }
    core_->arrived.notify_all();
  }

 private:
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();
  explicit ChannelReceiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

  // Call with the lock held, after a wait that found a value or a close. The closed test comes
  // first because the queue may then be empty, and front() needs an element.
  Outcome take(std::unique_lock<std::mutex>&) {
    if (core_->closed) return {Status::Closed, std::nullopt};
    Outcome out{Status::Received, std::move(core_->queue.front())};
    core_->queue.pop_front();
    return out;
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {ChannelSender<T>(core), ChannelReceiver<T>(core)};
}

}  // namespace quorex
