/*
 * Checks that activating a service registers its state with the application, that a repeated
 * activation succeeds without replacing that state, and that volume events come out through the
 * application's event sink.
 */
#include "lib/service_activation.h"

#include <gtest/gtest.h>

#include "services/metadata/metadata_service.h"
#include "services/volumes/volume_monitor.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::lib {
namespace {

using namespace std::chrono_literals;

TEST(ServiceActivation, EachServiceIsRegisteredOnceAndKeepsItsFirstState) {
  testing::TempDir empty;
  testing::TestApp app;
  const metadata::ToolSearch nothing{empty.path(), empty.path().string()};
  ASSERT_TRUE(activate_metadata_service(app.app(), nothing));
  auto tools = app.app().state<metadata::MetadataServiceState>();
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(activate_metadata_service(app.app(), nothing));
  // Comparing pointers shows that the same object was kept; an equal replacement would fail here.
  EXPECT_EQ(app.app().state<metadata::MetadataServiceState>(), tools);

  ASSERT_TRUE(activate_volume_monitor(app.app()));
  auto monitor = app.app().state<volumes::VolumeMonitor>();
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(activate_volume_monitor(app.app()));
  EXPECT_EQ(app.app().state<volumes::VolumeMonitor>(), monitor);
}

// The monitor's events reach the application's own event sink.
TEST(ServiceActivation, TheVolumeMonitorEmitsThroughTheApplicationsEvents) {
  // Declared before the application, the sink is destroyed after it, so the pointer given to
  // set_events stays valid while the application shuts down.
  testing::RecordingSink sink;
  testing::TestApp app;
  app.app().set_events(&sink);
  ASSERT_TRUE(activate_volume_monitor(app.app()));
  app.app().state<volumes::VolumeMonitor>()->sender().send(
      {volumes::DriveChangeReason::Mounted, volumes::DrivePlatform::Linux});
  // Twenty seconds is just the upper limit of the wait for one event.
  ASSERT_TRUE(sink.wait_for_count(1, 20s));
  EXPECT_EQ(sink.events(), std::vector<std::string>{R"(drives-changed {"reason":"mounted","platform":"linux"})"});
}

}  // namespace
}  // namespace quorex::lib
