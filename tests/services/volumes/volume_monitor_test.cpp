#include "services/volumes/volume_monitor.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace quorex::volumes {
namespace {

using namespace std::chrono_literals;

// Collects what the notifier hands out, from whichever thread.
class Recorder {
 public:
  void add(const DriveChange& change) {
    {
      std::scoped_lock lock(mutex_);
      seen_.push_back(change);
    }
    arrived_.notify_all();
  }
  bool wait_for_count(std::size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 20s, [&] { return seen_.size() >= count; });
  }
  std::vector<DriveChange> seen() {
    std::scoped_lock lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<DriveChange> seen_;
};

constexpr DriveChange kMounted{DriveChangeReason::Mounted, DrivePlatform::Linux};
constexpr DriveChange kChanged{DriveChangeReason::Changed, DrivePlatform::Linux};

TEST(VolumeMonitor, ABurstSentFromSeveralThreadsGivesOneEvent) {
  Recorder recorder;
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
    for (auto& t : senders) t.join();
  }
  (*monitor)->sender().send(kChanged);
  ASSERT_TRUE(recorder.wait_for_count(1));
  monitor->reset();
  EXPECT_EQ(recorder.seen(), std::vector<DriveChange>{kChanged});
}

TEST(VolumeMonitor, DestroyingItStopsTheThreadAndDropsTheWaitingBurst) {
  Recorder recorder;
  auto monitor =
      VolumeMonitor::start([&](const DriveChange& c) { recorder.add(c); }, {.quiet = 24h, .watch_mounts = true});
  ASSERT_TRUE(monitor) << monitor.error();
  EXPECT_TRUE((*monitor)->watches_mounts());
  auto kept_sender = (*monitor)->sender();
  kept_sender.send(kMounted);
  monitor->reset();  // returns although a sender is still held and the quiet time is a day
  EXPECT_TRUE(recorder.seen().empty());
  EXPECT_FALSE(kept_sender.send(kMounted));
}

// The page side of the events: what reached every window.
class RecordingSink final : public shell::EventSink {
 public:
  void emit_all(const std::string& event, const std::string& payload) override {
    std::scoped_lock lock(mutex_);
    events_.push_back(event + " " + payload);
    arrived_.notify_all();
  }
  void emit_to(const std::string&, const std::string&, const std::string&) override {}
  std::vector<std::string> wait_for_one() {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 20s, [&] { return !events_.empty(); });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> events_;
};

TEST(VolumeMonitor, TheApplicationsMonitorEmitsDrivesChangedToEveryWindow) {
  RecordingSink sink;
  testing::TestApp app;
  app.app().set_events(&sink);
  ASSERT_TRUE(activate_volume_monitor(app.app()));
  auto monitor = app.app().state<VolumeMonitor>();
  ASSERT_NE(monitor, nullptr);

  ASSERT_TRUE(activate_volume_monitor(app.app()));
  EXPECT_EQ(app.app().state<VolumeMonitor>(), monitor);

  monitor->sender().send({DriveChangeReason::Unmounted, DrivePlatform::Linux});
  EXPECT_EQ(sink.wait_for_one(),
            std::vector<std::string>{R"(drives-changed {"reason":"unmounted","platform":"linux"})"});
}

}  // namespace
}  // namespace quorex::volumes
