#include "shell/gtk/gtk_windows.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/gtk_display.h"

namespace quorex::shell {
namespace {

TEST(InitScriptPatterns, CoverOurPagesButNeverTheLocalFileRoute) {
  // WebKit matches user-script patterns on scheme, host and path: one with a port matches nothing.
  const auto patterns = init_script_patterns("http://127.0.0.1:43117");
  EXPECT_EQ(patterns.allow, "http://127.0.0.1/*");
  EXPECT_EQ(patterns.block, "http://127.0.0.1/__quorex/asset/*");
}

// Runs the GTK loop for a moment, so queued events are delivered.
void pump(int ms = 100) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A window with a display: run under xvfb-run; without one the test is skipped.
TEST(GtkWindowsCloseGuard, AGuardedWindowAsksItsPageAndStaysUntilThePageDestroysIt) {
  if (!testing::gtk_display_open()) GTEST_SKIP() << "no display: run under xvfb-run";
  std::vector<std::string> asked, closing;
  GtkWindows::Hooks hooks;
  hooks.boot = [](const WindowOptions&) { return WindowBoot{"about:blank", "", "http://127.0.0.1:1"}; };
  hooks.close_guarded = [&](const std::string& label) { asked.push_back(label); };
  hooks.close_requested = [&](const std::string& label) { closing.push_back(label); };
  GtkWindows windows(std::move(hooks));
  ASSERT_TRUE(windows.create(WindowOptions{.label = "main", .width = 300, .height = 200}));
  ASSERT_TRUE(windows.create(WindowOptions{.label = "window-2", .width = 300, .height = 200}));
  ASSERT_TRUE(windows.set_close_guard("main", true));

  ASSERT_TRUE(windows.close("main"));
  ASSERT_TRUE(windows.close("window-2"));
  pump();
  EXPECT_TRUE(windows.exists("main"));
  EXPECT_FALSE(windows.exists("window-2"));  // no guard: the close goes on
  EXPECT_EQ(asked, std::vector<std::string>{"main"});
  EXPECT_EQ(closing, std::vector<std::string>{"window-2"});

  ASSERT_TRUE(windows.destroy("main"));
  pump();
  EXPECT_FALSE(windows.exists("main"));
  EXPECT_EQ(closing, (std::vector<std::string>{"window-2", "main"}));
  EXPECT_FALSE(windows.set_close_guard("main", true));
}

}  // namespace
}  // namespace quorex::shell
