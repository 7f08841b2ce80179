/*
 * Drives the window, webview and window-state plug-ins through harnesses against one set of fake
 * windows, with no real desktop involved. A call goes by command name and JSON arguments into the
 * plug-in, which acts on the shared fake; the tests then check the answer text and the fake's
 * fields. The window-state tests add a temporary configuration directory, so that saving and
 * restoring work on a real file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shell/plugins/fake_windows.h"
#include "shell/plugins/plugin_harness.h"
#include "shell/plugins/plugins.h"
#include "support/temp_dir.h"

namespace quorex::shell {
namespace {

using nlohmann::json;
using testing::FakeWindows;
using testing::PluginHarness;

class WindowPlugins : public ::testing::Test {
 protected:
  // The sizes and positions of main are physical pixels at scale 2, so its logical geometry is
  // 1600 by 1000 at 50, 30. The other two windows keep the fake's defaults and have no monitor
  // assigned here.
  WindowPlugins() {
    FakeWindows::Window main;
    main.title = "Quorex — Downloads";
    main.width = 3200, main.height = 2000, main.x = 100, main.y = 60, main.scale = 2, main.focused = true;
    main.monitor = Monitor{0, 0, 5120, 2880, 2};
    fake_.windows["main"] = main;
    fake_.windows["window-2"] = FakeWindows::Window{};
    fake_.windows["quorex-settings"] = FakeWindows::Window{};
    window_.app().set_windows(&fake_);
    webview_.app().set_windows(&fake_);
  }

  // Declared before the harnesses, which are given its address, so that it is destroyed after
  // them.
  FakeWindows fake_;
  PluginHarness window_{make_window_plugin()};
  PluginHarness webview_{make_webview_plugin()};
};

TEST_F(WindowPlugins, ActionsReachTheCallerOrTheNamedWindow) {
  EXPECT_EQ(window_.call("minimize"), "null");
  EXPECT_TRUE(fake_.windows["main"].minimized);
  EXPECT_FALSE(fake_.windows["window-2"].minimized);
  EXPECT_EQ(window_.call("toggle_maximize", {{"label", "window-2"}}), "null");
  EXPECT_EQ(window_.call("set_fullscreen", {{"value", true}}, {}, "window-2"), "null");
  EXPECT_TRUE(fake_.windows["window-2"].maximized);
  EXPECT_TRUE(fake_.windows["window-2"].fullscreen);
  // The last argument names the calling window, used when the arguments carry no label. The
  // earlier toggle left window-2 maximized, so this one must undo it.
  EXPECT_EQ(window_.call("internal_toggle_maximize", {}, {}, "window-2"), "null");
  EXPECT_FALSE(fake_.windows["window-2"].maximized);
  EXPECT_EQ(window_.call("set_fullscreen"), "error: missing required key value");
  EXPECT_EQ(window_.call("close", {{"label", "window-2"}}), "null");
  EXPECT_FALSE(fake_.exists("window-2"));
  EXPECT_EQ(window_.call("destroy", {{"label", "window-2"}}), "error: window not found");
  EXPECT_EQ(window_.call("show"), "<not handled>");  // not a command the capabilities allow
  EXPECT_EQ(window_.call("set_close_guard", {{"value", true}}), "null");
  EXPECT_EQ(window_.call("set_close_guard"), "error: missing required key value");
  EXPECT_EQ(window_.call("set_close_guard", {{"label", "window-9"}, {"value", true}}), "error: window not found");
}

TEST_F(WindowPlugins, QueriesAnswerInTheInterfaceShape) {
  // Both sides are parsed before comparing, so key order and spacing in the answers do not matter.
  // Sizes and positions are expected in physical pixels.
  const std::pair<const char*, const char*> cases[] = {
      {"title", R"("Quorex — Downloads")"},
      {"scale_factor", "2.0"},
      {"inner_size", R"({"height":2000.0,"width":3200.0})"},
      {"outer_position", R"({"x":100.0,"y":60.0})"},
      {"inner_position", R"({"x":100.0,"y":60.0})"},
      {"is_focused", "true"},
      {"is_maximized", "false"},
      {"is_decorated", "false"},
      {"is_resizable", "true"},
      {"is_enabled", "true"},
      {"is_always_on_top", "false"},
      {"current_monitor",
       R"({"name":null,"position":{"x":0.0,"y":0.0},"scaleFactor":2.0,"size":{"height":2880.0,"width":5120.0}})"},
      {"get_all_windows", R"(["main","quorex-settings","window-2"])"},
      {"cursor_position", R"({"x":0.0,"y":0.0})"},
      {"activity_name", "null"},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(json::parse(window_.call(command)), json::parse(expected)) << command;
  }
  EXPECT_EQ(window_.value("available_monitors").size(), 1u);
}

TEST_F(WindowPlugins, MissingMonitorIsNullAndMissingWindowAnError) {
  EXPECT_EQ(window_.call("current_monitor", {{"label", "window-2"}}), "null");
  EXPECT_EQ(window_.call("primary_monitor", {{"label", "window-2"}}), "null");
  EXPECT_EQ(window_.call("available_monitors", {{"label", "window-2"}}), "[]");
  for (const char* command : {"is_focused", "is_resizable", "inner_size", "title", "start_dragging"}) {
    EXPECT_EQ(window_.call(command, {{"label", "gone"}}), "error: window not found") << command;
  }
}

TEST_F(WindowPlugins, WebviewsAreTheWindows) {
  EXPECT_EQ(
      json::parse(webview_.call("get_all_webviews")),
      json::parse(R"([{"label":"main","windowLabel":"main"},{"label":"quorex-settings","windowLabel":"quorex-settings"},
                            {"label":"window-2","windowLabel":"window-2"}])"));
  // Without a label the call answers for main, in physical pixels like the window queries.
  EXPECT_EQ(webview_.value("webview_size"), (json{{"width", 3200.0}, {"height", 2000.0}}));
  EXPECT_EQ(webview_.value("webview_position", {{"label", "window-2"}}), (json{{"x", 0.0}, {"y", 0.0}}));
  EXPECT_EQ(webview_.call("webview_size", {{"label", "gone"}}), "error: window not found");
  EXPECT_EQ(webview_.call("set_webview_zoom", {{"value", 1.5}}), "null");
}

class WindowState : public WindowPlugins {
 protected:
  void SetUp() override {
    // An optional keeps a variable that was unset apart from one that was empty, so TearDown can
    // put back either state. The harness member is already built at this point, so the tests rely
    // on the variable being read after the plug-in is made.
    if (const char* saved = std::getenv("XDG_CONFIG_HOME")) saved_ = saved;
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    state_.app().set_windows(&fake_);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  // Parsing without exceptions turns a missing or malformed file into a discarded value, which
  // then fails the checks made on it.
  json saved_file() {
    std::ifstream in(config_.path() / "app.quorex.desktop" / ".window-state.json");
    return json::parse(in, nullptr, false);
  }

  testing::TempDir config_;
  std::optional<std::string> saved_;
  PluginHarness state_{make_window_state_plugin()};
};

TEST_F(WindowState, SavesLogicalGeometryOfEveryWindowButSettings) {
  EXPECT_EQ(state_.call("filename"), R"(".window-state.json")");
  ASSERT_EQ(state_.call("save_window_state"), "null");
  const json file = saved_file();
  // Physical values divided by the scale of 2: 3200 becomes 1600, 2000 becomes 1000, 100 becomes
  // 50 and 60 becomes 30.
  EXPECT_EQ(file["main"], json::parse(R"({"width":1600.0,"height":1000.0,"x":50.0,"y":30.0,
                                          "maximized":false,"fullscreen":false,"visible":true})"));
  EXPECT_TRUE(file.contains("window-2"));
  EXPECT_FALSE(file.contains("quorex-settings"));

  // Maximized, the window keeps the size it will return to.
  fake_.windows["main"].maximized = true;
  // Saved as it stands, this width would come out as 2560. The expected 1600 is the value of the
  // first save, so that save has to come before this one.
  fake_.windows["main"].width = 5120;
  ASSERT_EQ(state_.call("save_window_state", {{"flags", 63}}), "null");
  EXPECT_EQ(saved_file()["main"]["width"], 1600.0);
  EXPECT_EQ(saved_file()["main"]["maximized"], true);
}

TEST_F(WindowState, RestoreAppliesTheSavedState) {
  std::filesystem::create_directories(config_.path() / "app.quorex.desktop");
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the restore reads it.
  std::ofstream(config_.path() / "app.quorex.desktop" / ".window-state.json")
      << R"({"main":{"width":1200,"height":900,"x":10,"y":20,"maximized":true,"fullscreen":false,"visible":true}})";
  fake_.windows["main"].visible = false;
  ASSERT_EQ(state_.call("restore_state", {{"label", "main"}}), "null");
  const auto& main = fake_.windows["main"];
  // Restoring multiplies by the window's scale: 1200 by 900 at 10, 20 becomes 2400 by 1800 at 20,
  // 40.
  EXPECT_EQ(std::tuple(main.width, main.height, main.x, main.y), std::tuple(2400.0, 1800.0, 20.0, 40.0));
  EXPECT_TRUE(main.maximized);
  EXPECT_TRUE(main.visible);

  const auto before = fake_.windows["window-2"].width;
  EXPECT_TRUE(restore_window_state(state_.app(), "window-2"));  // nothing saved: untouched
  EXPECT_EQ(fake_.windows["window-2"].width, before);
  ASSERT_TRUE(save_all_window_states(state_.app()));
  EXPECT_EQ(saved_file()["window-2"]["width"], 1600.0);
}

}  // namespace
}  // namespace quorex::shell
