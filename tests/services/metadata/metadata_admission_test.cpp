/*
 * Drives the two admission lanes and the in-flight map from a single thread, with callbacks that
 * run before the call which triggers them returns, so each check can follow directly without
 * waiting. A lane test keeps the permits it is given, because a live permit is what occupies a
 * lane. The in-flight tests join one key several times: the first caller leads, later ones follow,
 * and all of them meet in the slot that the leader fills or abandons.
 */
#include "services/metadata/metadata_admission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorex::metadata {
namespace {

// The member order is the order of the brace literals in the checks: {1, 4, 4, 0} means one
// queued, four active, peak four, none completed.
struct LaneSnapshot {
  std::uint64_t queued, active, peak, completed;
  friend bool operator==(const LaneSnapshot&, const LaneSnapshot&) = default;
};

// The four loads are separate, so they agree with each other only while no other thread uses the
// lane.
LaneSnapshot snapshot(const MetadataLaneStats& s) {
  return {s.queued.load(), s.active.load(), s.peak_active.load(), s.completed.load()};
}

TEST(MetadataLanes, FiveNativeRequestsRunFourAndQueueOne) {
  auto admission = new_metadata_admission_lanes(4, 1, std::make_shared<MetadataServiceCounters>());
  std::vector<MetadataLanePermit> permits;
  std::vector<int> admitted;
  for (int i = 0; i < 5; ++i) {
    admission.native->acquire([&, i](MetadataLanePermit permit, std::chrono::nanoseconds) {
      admitted.push_back(i);
      permits.push_back(std::move(permit));
    });
  }
  EXPECT_EQ(admitted, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(snapshot(admission.counters->native), (LaneSnapshot{1, 4, 4, 0}));
  EXPECT_EQ(snapshot(admission.counters->external), (LaneSnapshot{0, 0, 0, 0}));

  // Giving one back admits the waiter.
  auto first = std::move(permits.front());
  // Release runs the waiting callback before it returns. Request 4 takes the freed place, so
  // active stays at 4 while queued drops to 0 and completed rises to 1.
  first.release();
  EXPECT_EQ(admitted, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(snapshot(admission.counters->native), (LaneSnapshot{0, 4, 4, 1}));
  permits.clear();
  // Destroying a permit counts as completion: one released above plus four live ones here makes 5.
  // The moved-from element adds nothing, and the peak does not fall.
  EXPECT_EQ(snapshot(admission.counters->native), (LaneSnapshot{0, 0, 4, 5}));
}

TEST(MetadataLanes, TwoExternalRequestsTakeTheLaneInTurn) {
  auto admission = new_metadata_admission_lanes(4, 1, std::make_shared<MetadataServiceCounters>());
  std::vector<MetadataLanePermit> permits;
  for (int i = 0; i < 2; ++i) {
    admission.external->acquire(
        [&](MetadataLanePermit permit, std::chrono::nanoseconds) { permits.push_back(std::move(permit)); });
  }
  ASSERT_EQ(permits.size(), 1u);
  // The external lane has its own width of one, so the second request waits although four native
  // places are free.
  EXPECT_EQ(snapshot(admission.counters->external), (LaneSnapshot{1, 1, 1, 0}));
  permits.front().release();
  ASSERT_EQ(permits.size(), 2u);
  EXPECT_EQ(snapshot(admission.counters->external), (LaneSnapshot{0, 1, 1, 1}));
}

// A configured width of zero is raised so that a request is still admitted; otherwise it would
// wait for ever.
TEST(MetadataLanes, ALaneOfZeroPermitsAdmitsOne) {
  auto admission = new_metadata_admission_lanes(0, 0, std::make_shared<MetadataServiceCounters>());
  int admitted = 0;
  MetadataLanePermit held;
  admission.native->acquire([&](MetadataLanePermit permit, std::chrono::nanoseconds) {
    ++admitted;
    held = std::move(permit);
  });
  EXPECT_EQ(admitted, 1);
}

using Reply = std::string;

TEST(MetadataInFlight, FollowersOfAnAbandonedLeaderGetThePendingTextAndTheKeyIsFreed) {
  auto map = std::make_shared<MetadataInFlightMap<Reply>>();
  std::vector<std::string> seen;
  {
    auto leader = map->join_or_lead("k", "Metadata extraction leader was cancelled");
    ASSERT_TRUE(std::holds_alternative<MetadataLeaderGuard<Reply>>(leader));
    for (int i = 0; i < 2; ++i) {
      auto follower = map->join_or_lead("k", "unused");
      ASSERT_TRUE(std::holds_alternative<MetadataFollower<Reply>>(follower));
      std::get<MetadataFollower<Reply>>(follower).slot->wait([&](Reply r) { seen.push_back(r); });
    }
    // Followers hear nothing while the guard lives. Leaving this block destroys it without a
    // complete call, which sends both of them the text given when the lead was taken.
    EXPECT_TRUE(seen.empty());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Metadata extraction leader was cancelled",
                                            "Metadata extraction leader was cancelled"}));
  EXPECT_EQ(map->size(), 0u);
  auto next = map->join_or_lead("k", "pending");
  EXPECT_TRUE(std::holds_alternative<MetadataLeaderGuard<Reply>>(next));
}

TEST(MetadataInFlight, ACompletedLeaderPublishesOnceAndALateFollowerSeesTheResult) {
  auto map = std::make_shared<MetadataInFlightMap<Reply>>();
  std::vector<std::string> seen;
  auto joined = map->join_or_lead("k", "cancelled");
  // Bound by reference, so the guard stays inside `joined` and lives on after it completes.
  auto& leader = std::get<MetadataLeaderGuard<Reply>>(joined);
  auto follower = std::get<MetadataFollower<Reply>>(map->join_or_lead("k", "x"));
  // Another key never shares the slot.
  EXPECT_TRUE(std::holds_alternative<MetadataLeaderGuard<Reply>>(map->join_or_lead("k2", "x")));
  follower.slot->wait([&](Reply r) { seen.push_back("early " + r); });
  leader.complete("fields");
  follower.slot->wait([&](Reply r) { seen.push_back("late " + r); });
  EXPECT_EQ(seen, (std::vector<std::string>{"early fields", "late fields"}));
  // Completing frees "k" although its guard is still alive. The guard for "k2" was a temporary, so
  // that key was freed at the end of its own statement.
  EXPECT_EQ(map->size(), 0u);
}

}  // namespace
}  // namespace quorex::metadata
