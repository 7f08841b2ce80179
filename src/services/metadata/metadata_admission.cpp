/*
 * Hands out a lane's permits and keeps its counters in step. A request either takes a free permit
 * or queues, and a returned permit goes straight to the oldest waiter. Both ways end in admit,
 * which runs the callback outside the lock, since that callback may drop its permit and so lock
 * the lane again.
 */
#include "services/metadata/metadata_admission.h"

#include <algorithm>

namespace quorex::metadata {

MetadataLanePermit& MetadataLanePermit::operator=(MetadataLanePermit&& other) noexcept {
  if (this != &other) {
    release();
    lane_ = std::move(other.lane_);
  }
  return *this;
}

// Emptying lane_ first makes a second release do nothing. The active count drops before the permit
// moves on; otherwise a lane of one permit could record a peak of 2.
void MetadataLanePermit::release() {
  auto lane = std::exchange(lane_, nullptr);
  if (!lane) return;
  lane->stats_->active.fetch_sub(1);
  lane->stats_->completed.fetch_add(1);
  lane->give_back();
}

MetadataLane::MetadataLane(std::size_t permits, std::shared_ptr<MetadataLaneStats> stats)
    : free_(std::max<std::size_t>(permits, 1)), stats_(std::move(stats)) {}

void MetadataLane::acquire(LaneAdmitted admitted) {
  const auto since = std::chrono::steady_clock::now();
  stats_->queued.fetch_add(1);
  {
    std::scoped_lock lock(mutex_);
    if (free_ == 0 || !waiters_.empty()) {
      waiters_.push_back(Waiter{std::move(admitted), since});
      return;
    }
    --free_;
  }
  admit(admitted, since);
}

void MetadataLane::admit(LaneAdmitted& admitted, std::chrono::steady_clock::time_point since) {
  stats_->queued.fetch_sub(1);
  const auto active = stats_->active.fetch_add(1) + 1;
  auto peak = stats_->peak_active.load();
  // A failed exchange reloads peak, so the loop ends once a peak at least as high is stored.
  while (active > peak && !stats_->peak_active.compare_exchange_weak(peak, active)) {
  }
  const auto waited = std::chrono::steady_clock::now() - since;
  admitted(MetadataLanePermit(shared_from_this()), waited);
}

void MetadataLane::give_back() {
  Waiter next;
  {
    std::scoped_lock lock(mutex_);
    if (waiters_.empty()) {
      ++free_;
      return;
    }
    // free_ stays unchanged, so no newcomer can take this permit.
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  admit(next.admitted, next.since);
}

MetadataAdmission new_metadata_admission_lanes(std::size_t native_permits, std::size_t external_permits,
                                               std::shared_ptr<MetadataServiceCounters> counters) {
  MetadataAdmission admission;
  // The aliasing pointer refers to one lane's stats but keeps the whole counters object alive.
  admission.native = std::make_shared<MetadataLane>(
      native_permits, std::shared_ptr<MetadataLaneStats>(counters, &counters->native));
  admission.external = std::make_shared<MetadataLane>(
      external_permits, std::shared_ptr<MetadataLaneStats>(counters, &counters->external));
  admission.counters = std::move(counters);
  return admission;
}

}  // namespace quorex::metadata
