/*
 * Tests the monitor with its real thread and in real time, so the waits here are upper limits and
 * not exact times. Notices go in through senders, the monitor gathers them, and the result comes
 * out in a callback or, for the application's own monitor, as a text event in a sink. Each test
 * destroys the monitor before it reads the final list, so that the list is settled by then.
 */
#include "services/volumes/volume_monitor.h"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include "support/collected.h"
#include "support/recording_sink.h"

namespace quorex::volumes {
namespace {

using namespace std::chrono_literals;

constexpr DriveChange kMounted{DriveChangeReason::Mounted, DrivePlatform::Linux};
constexpr DriveChange kChanged{DriveChangeReason::Changed, DrivePlatform::Linux};

TEST(VolumeMonitor, ABurstSentFromSeveralThreadsGivesOneEvent) {
  testing::Collected<DriveChange> recorder;
  // Mount watching is off, so drives mounted on the test machine add nothing to the count.
  auto monitor =
      VolumeMonitor::start([&](const DriveChange& c) { recorder.add(c); }, {.quiet = 1s, .watch_mounts = false});
  ASSERT_TRUE(monitor) << monitor.error();
  {
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) {
      senders.emplace_back([sender = (*monitor)->sender()] {
        for (int j = 0; j < 5; ++j) sender.send(kMounted);
      });
    }
    // Joining first makes the kChanged sent below the last of 21 notices, and the event must carry
    // the last one's value.
    for (auto& t : senders) t.join();
  }
  (*monitor)->sender().send(kChanged);
  ASSERT_TRUE(recorder.wait_for_count(1, 20s));
  monitor->reset();
  EXPECT_EQ(recorder.items(), std::vector<DriveChange>{kChanged});
}

TEST(VolumeMonitor, DestroyingItStopsTheThreadAndDropsTheWaitingBurst) {
  testing::Collected<DriveChange> recorder;
  auto monitor =
      VolumeMonitor::start([&](const DriveChange& c) { recorder.add(c); }, {.quiet = 24h, .watch_mounts = true});
  ASSERT_TRUE(monitor) << monitor.error();
  EXPECT_TRUE((*monitor)->watches_mounts());
  auto kept_sender = (*monitor)->sender();
  kept_sender.send(kMounted);
  monitor->reset();  // returns although a sender is still held and the quiet time is a day
  EXPECT_TRUE(recorder.items().empty());
  EXPECT_FALSE(kept_sender.send(kMounted));
}

// The page side of the events: what reached every window, emitted on the run time.
TEST(VolumeMonitor, TheApplicationsMonitorEmitsDrivesChangedToEveryWindow) {
  testing::RecordingSink sink;
  boost::asio::thread_pool run_time(1);
  auto monitor = start_volume_monitor(sink, run_time.get_executor());
  ASSERT_TRUE(monitor) << monitor.error();

  (*monitor)->sender().send({DriveChangeReason::Unmounted, DrivePlatform::Linux});
  ASSERT_TRUE(sink.wait_for_count(1, 20s));
  monitor->reset();
  // Waits for the pool's work to end, so that the sink is read with no emission still running.
  run_time.join();
  EXPECT_EQ(sink.events(),
            std::vector<std::string>{R"(drives-changed {"reason":"unmounted","platform":"linux"})"});
}

}  // namespace
}  // namespace quorex::volumes
