#include "lib/main_window.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace quorex::lib {
namespace {

struct FitCase {
  double window_w, window_h, monitor_x, monitor_y, monitor_w, monitor_h;
  std::optional<WindowFit> expected;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, ShrinksToNinetyPercentAndCentres) {
  const auto& c = GetParam();
  auto fit = fit_to_monitor(c.window_w, c.window_h, c.monitor_x, c.monitor_y, c.monitor_w, c.monitor_h);
  ASSERT_EQ(fit.has_value(), c.expected.has_value());
  if (!fit) return;
  EXPECT_DOUBLE_EQ(fit->width, c.expected->width);
  EXPECT_DOUBLE_EQ(fit->height, c.expected->height);
  EXPECT_DOUBLE_EQ(fit->x, c.expected->x);
  EXPECT_DOUBLE_EQ(fit->y, c.expected->y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fit,
    ::testing::Values(FitCase{1600, 1200, 0, 0, 1920, 1080, WindowFit{1600, 972, 160, 54}},
                      FitCase{1600, 1200, 0, 0, 1280, 720, WindowFit{1152, 648, 64, 36}},
                      FitCase{1600, 1200, 100, 50, 1280, 720, WindowFit{1152, 648, 164, 86}},
                      FitCase{1600, 1200, 0, 0, 640, 480, WindowFit{800, 600, -80, -60}},
                      FitCase{1600, 1200, 0, 0, 2560, 1440, std::nullopt},
                      FitCase{1000, 1200, 0, 0, 1920, 1080, WindowFit{1000, 972, 460, 54}}));

TEST(MainWindow, ScaledMonitorCountsInLogicalPixels) {
  // 2880 by 1620 physical at 1.5 is 1920 by 1080 logical.
  auto fit = fit_to_monitor(2400 / 1.5, 1800 / 1.5, 0, 0, 2880 / 1.5, 1620 / 1.5);
  ASSERT_TRUE(fit);
  EXPECT_DOUBLE_EQ(fit->width, 1600);
  EXPECT_DOUBLE_EQ(fit->height, 972);
}

TEST(MainWindow, SettingsWindowClosesWithTheLastMainKindWindow) {
  testing::TestApp app;
  auto& windows = app.windows();
  for (const char* label : {"main", "window-1b4e28ba-2fa1-4d2f-8c6b-0e7e0c5a7b11", "quorex-settings"}) {
    ASSERT_TRUE(windows.create(shell::WindowOptions{.label = label}));
  }
  on_window_event(app.app(), "quorex-settings", WindowEvent::Other);
  close_settings_after_last_main_window(app.app(), "quorex-author");
  close_settings_after_last_main_window(app.app(), "main");
  EXPECT_TRUE(windows.exists("quorex-settings"));
  ASSERT_TRUE(windows.destroy("main"));
  on_window_event(app.app(), "window-1b4e28ba-2fa1-4d2f-8c6b-0e7e0c5a7b11", WindowEvent::CloseRequested);
  EXPECT_FALSE(windows.exists("quorex-settings"));
}

}  // namespace
}  // namespace quorex::lib
