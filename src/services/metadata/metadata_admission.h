#pragma once

// Admission of metadata extractions: two lanes that bound how many run at once, the tables
// that let concurrent requests for one content share a single extraction, and the service
// counters. Nothing here blocks a thread: a request that must wait leaves a callback.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace quorex::metadata {

struct MetadataLaneStats {
  std::atomic<std::uint64_t> queued{0};
  std::atomic<std::uint64_t> active{0};
  std::atomic<std::uint64_t> peak_active{0};
  std::atomic<std::uint64_t> completed{0};
};

struct MetadataServiceCounters {
  MetadataLaneStats native;
  MetadataLaneStats external;
  std::atomic<std::uint64_t> cache_hits{0};
  std::atomic<std::uint64_t> in_flight_reuses{0};
  std::atomic<std::uint64_t> timeouts{0};
  std::atomic<std::uint64_t> stale_rejections{0};
  std::atomic<std::uint64_t> errors{0};
};

class MetadataLane;

// One permit of a lane; giving it back (destroying it) counts the work completed and admits
// the next waiter.
class MetadataLanePermit {
 public:
  MetadataLanePermit() = default;
  explicit MetadataLanePermit(std::shared_ptr<MetadataLane> lane) : lane_(std::move(lane)) {}
  MetadataLanePermit(MetadataLanePermit&& other) noexcept = default;
  MetadataLanePermit& operator=(MetadataLanePermit&& other) noexcept;
  MetadataLanePermit(const MetadataLanePermit&) = delete;
  MetadataLanePermit& operator=(const MetadataLanePermit&) = delete;
  ~MetadataLanePermit() { release(); }

  void release();
  bool held() const { return lane_ != nullptr; }

 private:
  std::shared_ptr<MetadataLane> lane_;
};

using LaneAdmitted = std::function<void(MetadataLanePermit permit, std::chrono::nanoseconds queue_wait)>;

// A counting semaphore that serves its waiters in arrival order.
class MetadataLane : public std::enable_shared_from_this<MetadataLane> {
 public:
  // 0 permits count as 1.
  MetadataLane(std::size_t permits, std::shared_ptr<MetadataLaneStats> stats);

  // Calls `admitted` at once when a permit is free, else from the thread that gives the next
  // one back; the callback should only hand its work on.
  void acquire(LaneAdmitted admitted);

  MetadataLaneStats& stats() const { return *stats_; }

 private:
  friend class MetadataLanePermit;
  struct Waiter {
    LaneAdmitted admitted;
    std::chrono::steady_clock::time_point since;
  };
  void admit(LaneAdmitted& admitted, std::chrono::steady_clock::time_point since);
  void give_back();

  std::mutex mutex_;
  std::size_t free_;
  std::deque<Waiter> waiters_;
  std::shared_ptr<MetadataLaneStats> stats_;
};

struct MetadataAdmission {
  std::shared_ptr<MetadataServiceCounters> counters;
  std::shared_ptr<MetadataLane> native;
  std::shared_ptr<MetadataLane> external;

  MetadataLane& lane(bool external_lane) const { return external_lane ? *external : *native; }
};

MetadataAdmission new_metadata_admission_lanes(std::size_t native_permits, std::size_t external_permits,
                                               std::shared_ptr<MetadataServiceCounters> counters);

// The result a leader publishes, kept until every follower has its copy.
template <class R>
class MetadataInFlightSlot {
 public:
  // Calls `ready` with a copy of the result, at once when it is published, else from the
  // publishing thread.
  void wait(std::function<void(R)> ready) {
    std::unique_lock lock(mutex_);
    if (result_) {
      R copy = *result_;
      lock.unlock();
      ready(std::move(copy));
      return;
    }
    waiters_.push_back(std::move(ready));
  }

  void publish(R result) {
    std::vector<std::function<void(R)>> waiters;
    {
      std::scoped_lock lock(mutex_);
      result_ = std::move(result);
      waiters.swap(waiters_);
    }
    for (auto& ready : waiters) ready(R(*result_));
  }

 private:
  std::mutex mutex_;
  std::optional<R> result_;
  std::vector<std::function<void(R)>> waiters_;
};

template <class R>
class MetadataInFlightMap;

// Held by the one request that leads a key. Dropped before `complete`, it publishes the
// pending result, so followers of an abandoned leader are never left waiting.
template <class R>
class MetadataLeaderGuard {
 public:
  MetadataLeaderGuard(std::shared_ptr<MetadataInFlightMap<R>> map, std::string key,
                      std::shared_ptr<MetadataInFlightSlot<R>> slot, R pending)
      : map_(std::move(map)), key_(std::move(key)), slot_(std::move(slot)), pending_(std::move(pending)) {}
  MetadataLeaderGuard(MetadataLeaderGuard&&) noexcept = default;
  MetadataLeaderGuard& operator=(MetadataLeaderGuard&&) = delete;
  MetadataLeaderGuard(const MetadataLeaderGuard&) = delete;
  MetadataLeaderGuard& operator=(const MetadataLeaderGuard&) = delete;
  ~MetadataLeaderGuard() {
    if (map_) complete(std::move(pending_));
  }

  void complete(R result) {
    auto map = std::exchange(map_, nullptr);
    if (!map) return;
    // Stored before the key goes, so a request joining in between finds the result at once.
    slot_->publish(std::move(result));
    map->remove(key_, slot_);
  }

 private:
  std::shared_ptr<MetadataInFlightMap<R>> map_;
  std::string key_;
  std::shared_ptr<MetadataInFlightSlot<R>> slot_;
  R pending_;
};

template <class R>
struct MetadataFollower {
  std::shared_ptr<MetadataInFlightSlot<R>> slot;
};

template <class R>
using MetadataJoin = std::variant<MetadataFollower<R>, MetadataLeaderGuard<R>>;

template <class R>
class MetadataInFlightMap : public std::enable_shared_from_this<MetadataInFlightMap<R>> {
 public:
  MetadataJoin<R> join_or_lead(std::string key, R pending) {
    std::unique_lock lock(mutex_);
    if (auto found = slots_.find(key); found != slots_.end()) return MetadataFollower<R>{found->second};
    auto slot = std::make_shared<MetadataInFlightSlot<R>>();
    slots_.emplace(key, slot);
    lock.unlock();
    return MetadataLeaderGuard<R>(this->shared_from_this(), std::move(key), std::move(slot), std::move(pending));
  }

  void remove(const std::string& key, const std::shared_ptr<MetadataInFlightSlot<R>>& slot) {
    std::scoped_lock lock(mutex_);
    if (auto found = slots_.find(key); found != slots_.end() && found->second == slot) slots_.erase(found);
  }

  std::size_t size() const {
    std::scoped_lock lock(mutex_);
    return slots_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<MetadataInFlightSlot<R>>> slots_;
};

}  // namespace quorex::metadata
