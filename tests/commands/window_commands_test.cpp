/*
 * Runs the window commands by name with JSON bodies and checks the reply text, the options and
 * calls that reach the window host, and the events that reach the sink. Most cases replace the
 * app's host with a scripted one that stores windows in memory and can refuse a named operation;
 * the last two tests use the test app's own host with creation and destruction hooks. The settings
 * window is a single window under a fixed label, so a case that needs a new one must first destroy
 * the old, otherwise the command takes its focus path. Hosts and sinks are lent to the app by
 * pointer and have to outlive their use.
 */
#include "commands/window_commands.h"

#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "lib/main_window.h"
#include "support/home_env.h"
#include "support/recording_sink.h"
#include "support/test_app.h"
#include "shell/events.h"

namespace quorex::commands {
namespace {

using testing::RecordingSink;
using testing::shown;

// Windows in creation order, with what each was built with, what was done to it and
// operations that are told to fail. Sizes and positions read back are physical.
class ScriptedWindows final : public shell::WindowHost {
 public:
  // Handed out by value, so a test holds a snapshot and must fetch it again to see calls recorded
  // later. The geometry fields hold what the host was given at add or create; set_size and
  // set_position only append to calls and leave these numbers as they were.
  struct Window {
    shell::WindowOptions options;
    double scale = 1, x = 0, y = 0, width = 0, height = 0;
    std::optional<shell::Monitor> monitor;
    std::vector<std::string> calls;  // "show", "focus", "size 1 2", "background 0", ...
  };

  // Plants a window without going through create: creations() does not count it, a "create"
  // failure does not stop it, and it has no monitor. Labels must be new, because order_ is
  // appended to without a lookup.
  void add(const std::string& label, double x, double y, double width, double height, double scale) {
    std::scoped_lock lock(mutex_);
    order_.push_back(label);
    auto& w = windows_[label];
    w.options.label = label;
    w.x = x, w.y = y, w.width = width, w.height = height, w.scale = scale;
  }
  // Arms a failure that stays in force for every later call of that operation until it is cleared
  // with an empty message. The key is the first word of the recorded call, or the method name for
  // the geometry readers, such as "outer_size".
  void fail_on(const std::string& operation, const std::string& message) {
    std::scoped_lock lock(mutex_);
    if (message.empty()) {
      failures_.erase(operation);
    } else {
      failures_[operation] = message;
    }
  }
  std::optional<Window> window(const std::string& label) {
    std::scoped_lock lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
  }
  // Counts successful create calls only and does not drop when a window is destroyed, which is how
  // a test tells a reused window from one that was replaced.
  int creations() {
    std::scoped_lock lock(mutex_);
    return creations_;
  }
  // Copied into each window at its creation, so it has to be set before the command runs. While it
  // is empty, current_monitor fails for the new windows.
  std::optional<shell::Monitor> next_monitor;

  std::vector<std::string> labels() override {
    std::scoped_lock lock(mutex_);
    return order_;
  }
  bool exists(const std::string& label) override {
    std::scoped_lock lock(mutex_);
    return windows_.count(label) > 0;
  }
  // The scripted failure is tested before the label, and both before anything is stored, so a
  // refused creation leaves no window and no count behind. A position in the options stays there
  // and is not copied to x and y; tests read it from options.
  Status create(const shell::WindowOptions& options) override {
    std::scoped_lock lock(mutex_);
    QX_TRY_VOID(failure("create"));
    if (windows_.count(options.label) > 0) return fail("label taken");
    ++creations_;
    order_.push_back(options.label);
    auto& w = windows_[options.label];
    w.options = options;
    w.width = options.width, w.height = options.height;
    w.monitor = next_monitor;
    return {};
  }
  Status show(const std::string& l) override { return record(l, "show"); }
  Status hide(const std::string& l) override { return record(l, "hide"); }
  Status focus(const std::string& l) override { return record(l, "focus"); }
  Status unminimize(const std::string& l) override { return record(l, "unminimize"); }
  Status minimize(const std::string& l) override { return record(l, "minimize"); }
  Status toggle_maximize(const std::string& l) override { return record(l, "toggle_maximize"); }
  // The flag is dropped: entering and leaving fullscreen are recorded alike.
  Status set_fullscreen(const std::string& l, bool) override { return record(l, "fullscreen"); }
  Status close(const std::string& l) override { return destroy(l); }
  // Ignores scripted failures. The label leaves both the map and order_, so it can be created
  // again, and the calls recorded for the old window are lost with it.
  Status destroy(const std::string& l) override {
    std::scoped_lock lock(mutex_);
    if (windows_.erase(l) == 0) return fail("window not found");
    std::erase(order_, l);
    return {};
  }
  Status reload(const std::string& l) override { return record(l, "reload"); }
  Status set_decorations(const std::string& l, bool on) override {
    return record(l, std::string("decorations ") + (on ? "on" : "off"));
  }
  // Only the alpha is kept, since transparency is what the tests compare: an opaque colour is
  // recorded as "background 255".
  Status set_background(const std::string& l, shell::Rgba c) override {
    return record(l, "background " + std::to_string(c.a));
  }
  Status set_webview_background(const std::string& l, shell::Rgba c) override {
    return record(l, "webview background " + std::to_string(c.a));
  }
  // These state queries give fixed answers whatever the label, even for a window that does not
  // exist, and they do not reflect recorded calls such as "minimize" or "focus".
  Result<bool> is_focused(const std::string&) override { return false; }
  Result<bool> is_visible(const std::string&) override { return true; }
  Result<bool> is_maximized(const std::string&) override { return false; }
  Result<bool> is_minimized(const std::string&) override { return false; }
  Result<bool> is_fullscreen(const std::string&) override { return false; }
  Result<std::string> title(const std::string& l) override {
    auto w = QX_TRY(get(l, ""));
    return w.options.title;
  }
  // Fails in three distinct ways: by script under "monitor", for an unknown label, and for a
  // window created while next_monitor was empty.
  Result<shell::Monitor> current_monitor(const std::string& l) override {
    auto w = QX_TRY(get(l, "monitor"));
    if (!w.monitor) return fail("no monitor");
    return *w.monitor;
  }
  Result<double> scale_factor(const std::string& l) override {
    auto w = QX_TRY(get(l, "scale_factor"));
    return w.scale;
  }
  Result<std::pair<double, double>> outer_size(const std::string& l) override {
    auto w = QX_TRY(get(l, "outer_size"));
    return std::pair{w.width, w.height};
  }
  Result<std::pair<double, double>> outer_position(const std::string& l) override {
    auto w = QX_TRY(get(l, "outer_position"));
    return std::pair{w.x, w.y};
  }
  // Shares outer_size, including its failure key: this window system has no frame around the
  // content.
  Result<std::pair<double, double>> inner_size(const std::string& l) override { return outer_size(l); }
  // Converting to int cuts off any fraction, so 972.9 would be recorded as "size 1600 972";
  // expected strings hold whole numbers.
  Status set_size(const std::string& l, double width, double height) override {
    return record(l, "size " + std::to_string(int(width)) + " " + std::to_string(int(height)));
  }
  Status set_position(const std::string& l, double x, double y) override {
    return record(l, "position " + std::to_string(int(x)) + " " + std::to_string(int(y)));
  }

 private:
  // Takes no lock itself. The caller must already hold mutex_, which is not recursive, so locking
  // here would deadlock get, record and create.
  Status failure(const std::string& operation) {
    auto it = failures_.find(operation);
    if (it != failures_.end()) return fail(it->second);
    return {};
  }
  // Common path of the readers. The scripted failure comes first, so it wins over "window not
  // found" when both apply.
  Result<Window> get(const std::string& label, const std::string& operation) {
    std::scoped_lock lock(mutex_);
    QX_TRY_VOID(failure(operation));
    auto it = windows_.find(label);
    if (it == windows_.end()) return fail("window not found");
    return it->second;
  }
  // Common path of the operations. The failure key is the text up to the first space, so "size
  // 1600 972" is looked up as "size" and "webview background 0" as "webview"; without a space,
  // find gives npos and the whole call is the key. A failed operation is not added to calls.
  Status record(const std::string& label, const std::string& call) {
    std::scoped_lock lock(mutex_);
    QX_TRY_VOID(failure(call.substr(0, call.find(' '))));
    auto it = windows_.find(label);
    if (it == windows_.end()) return fail("window not found");
    it->second.calls.push_back(call);
    return {};
  }

  std::mutex mutex_;
  std::vector<std::string> order_;
  std::map<std::string, Window> windows_;
  std::map<std::string, std::string> failures_;
  int creations_ = 0;
};

// Puts the scripted host and the recording sink into the test app before each test, so that
// commands act on them.
class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands() {
    app_.app().set_windows(&windows_);
    app_.app().set_events(&sink_);
  }
  // Flattens the result to one string: the JSON reply on success, so no value reads "null" and a
  // string keeps its quotes, or "error: " followed by the message.
  std::string call(const std::string& name, const std::string& body) { return shown(app_.call_json(name, body)); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next command reads it. Binary mode keeps the line ends as given.
  void write_config(std::string_view text) {
    std::filesystem::create_directories(env_.home());
    std::ofstream(env_.home() / "config.toml", std::ios::binary) << text;
  }

  // Declaration order matters: members are destroyed in reverse, so app_ goes first, while the
  // host and sink it points to and the home environment still exist.
  testing::HomeEnv env_;
  ScriptedWindows windows_;
  RecordingSink sink_;
  testing::TestApp app_;
};

struct RouteCase {
  const char* body;
  const char* route;
};

// Missing, null, empty and blank categories all give the bare route. Trimming covers the
// ideographic space U+3000 as well as ASCII blanks, and happens before percent-encoding, so the
// outer blanks vanish while an inner one becomes %20.
TEST_F(WindowCommands, SettingsWindowOpensHiddenThenShownOnTheTrimmedCategoryRoute) {
  const RouteCase cases[] = {
      {"{}", "/settings"},
      {R"({"initialCategory":null})", "/settings"},
      {R"({"initialCategory":""})", "/settings"},
      {R"({"initialCategory":" \t\u3000 "})", "/settings"},
      {R"({"initialCategory":"  general\n"})", "/settings?category=general"},
      {R"({"initialCategory":"toolbar:pathbar"})", "/settings?category=toolbar%3Apathbar"},
      {R"({"initialCategory":" a&b #c d "})", "/settings?category=a%26b%20%23c%20d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_EQ(call("open_settings_window_cmd", c.body), "null");
    auto w = windows_.window("quorex-settings");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->options.url, c.route);
    EXPECT_EQ(w->options.title, "Quorex Settings");
    EXPECT_EQ(w->options.width, 1120);
    EXPECT_EQ(w->options.height, 900);
    EXPECT_FALSE(w->options.visible);
    EXPECT_FALSE(w->options.decorations);
    EXPECT_TRUE(w->options.resizable);
    EXPECT_TRUE(w->options.transparent);
    ASSERT_FALSE(w->calls.empty());
    // Being last matters: whatever else is done to the hidden window must come before it becomes
    // visible.
    EXPECT_EQ(w->calls.back(), "show");
    // Without this the next case would find the window open and only focus it, keeping the route
    // of the case before.
    ASSERT_TRUE(windows_.destroy("quorex-settings"));
  }
  EXPECT_TRUE(sink_.events().empty()) << "a new window learns its category from the route";
}

// Four repeat opens give four focus calls but two events, because the blank and the missing
// category ask for no navigation. The url stays that of the first open, as an open page is steered
// by events alone.
TEST_F(WindowCommands, OpenSettingsWindowIsFocusedAndToldTheTrimmedCategory) {
  ASSERT_EQ(call("open_settings_window_cmd", R"({"initialCategory":"general"})"), "null");
  for (const char* body : {R"({"initialCategory":"  toolbar:pathbar "})", R"({"initialCategory":"   "})", "{}",
                           R"({"initialCategory":"updates"})"}) {
    ASSERT_EQ(call("open_settings_window_cmd", body), "null") << body;
  }
  EXPECT_EQ(windows_.creations(), 1);
  auto w = windows_.window("quorex-settings");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->options.url, "/settings?category=general");
  EXPECT_EQ(std::count(w->calls.begin(), w->calls.end(), "focus"), 4);
  EXPECT_EQ(std::count(w->calls.begin(), w->calls.end(), "show"), 1) << "an open window is only focused";
  EXPECT_EQ(sink_.events(), (std::vector<std::string>{R"(quorex-settings-navigate {"category":"toolbar:pathbar"})",
                                                      R"(quorex-settings-navigate {"category":"updates"})"}));
}

// Only one category is held, the newest: "toolbar" is overwritten by "updates". Taking it empties
// the slot, and so does creating a new settings window, whose route already carries its category.
TEST_F(WindowCommands, TheLastCategorySentIsKeptForAPageThatWasNotListeningYet) {
  EXPECT_EQ(call("take_settings_navigation_cmd", "{}"), "null");
  ASSERT_EQ(call("open_settings_window_cmd", R"({"initialCategory":"media"})"), "null");
  EXPECT_EQ(call("take_settings_navigation_cmd", "{}"), "null") << "a new page reads its address";
  // Sent while the page's connection is still opening: the event reaches nobody.
  ASSERT_EQ(call("open_settings_window_cmd", R"({"initialCategory":"toolbar"})"), "null");
  ASSERT_EQ(call("open_settings_window_cmd", R"({"initialCategory":" updates "})"), "null");
  EXPECT_EQ(call("take_settings_navigation_cmd", "{}"), R"("updates")");
  EXPECT_EQ(call("take_settings_navigation_cmd", "{}"), "null") << "read once, so a reload keeps its own page";
  // A request left for a window that then closed does not steer the next one.
  ASSERT_EQ(call("open_settings_window_cmd", R"({"initialCategory":"general"})"), "null");
  ASSERT_TRUE(windows_.destroy("quorex-settings"));
  ASSERT_EQ(call("open_settings_window_cmd", "{}"), "null");
  EXPECT_EQ(call("take_settings_navigation_cmd", "{}"), "null");
}

// The author window comes first but is not of the main kind, and "window-a" precedes "main" in
// creation order, so it is the one chosen. Its logical centre is (50 + 500, 100 + 400) = (550,
// 500); taking off half of 1120 by 900 gives (-10, 50), and the negative x is kept.
TEST_F(WindowCommands, SettingsWindowIsCentredOverTheFirstMainKindWindowUnclamped) {
  // A 2000 by 1600 physical window at (100, 200) on scale 2 is 1000 by 800 at (50, 100).
  windows_.add("quorex-author", 0, 0, 4000, 4000, 1);
  windows_.add("window-a", 100, 200, 2000, 1600, 2);
  windows_.add("main", 1000, 1000, 3000, 3000, 1);
  ASSERT_EQ(call("open_settings_window_cmd", "{}"), "null");
  auto w = windows_.window("quorex-settings");
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->options.center);
  ASSERT_TRUE(w->options.x && w->options.y);
  EXPECT_DOUBLE_EQ(*w->options.x, -10);
  EXPECT_DOUBLE_EQ(*w->options.y, 50);
}

// Scale, position and size are all needed for the placement, so losing any one of them falls back
// to center with no coordinates set. The open itself still succeeds.
TEST_F(WindowCommands, SettingsWindowIsCentredOnTheScreenWithoutAMeasurableMainWindow) {
  struct Case {
    const char* name;
    std::vector<std::string> open;
    const char* failing;
  };
  const Case cases[] = {
      {"no window", {}, nullptr},
      {"only the author window", {"quorex-author"}, nullptr},
      {"scale unreadable", {"main"}, "scale_factor"},
      {"position unreadable", {"main"}, "outer_position"},
      {"size unreadable", {"main"}, "outer_size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A host for each case keeps the planted windows and armed failures of one from leaking into
    // the next.
    ScriptedWindows windows;
    for (const auto& label : c.open) windows.add(label, 10, 10, 500, 500, 1);
    if (c.failing) windows.fail_on(c.failing, "unreadable");
    app_.app().set_windows(&windows);
    ASSERT_EQ(call("open_settings_window_cmd", "{}"), "null");
    auto w = windows.window("quorex-settings");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->options.center);
    EXPECT_FALSE(w->options.x || w->options.y);
    // The app holds a pointer to this pass's local host, so the fixture's host goes back in before
    // the local is destroyed.
    app_.app().set_windows(&windows_);
  }
}

// Alpha 0 lets the desktop through and 255 is opaque. The same app serves all the cases, so the
// preference has to be read at each open. A file that cannot be parsed counts as on, unlike an
// absent one, which gives the default.
TEST_F(WindowCommands, SettingsWindowTransparencyFollowsThePreferences) {
  struct Case {
    const char* name;
    std::optional<std::string> config;
    const char* alpha;
  };
  const Case cases[] = {
      {"no file: the default, off", std::nullopt, "255"},
      {"on", "[appearance]\nwindow_transparency = true\n", "0"},
      {"off", "[appearance]\nwindow_transparency = false\n", "255"},
      {"unreadable: on", "[appearance\nwindow_transparency = ", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case wrote; remove reports a missing file by returning false, not
    // by throwing, so the first pass is fine.
    std::filesystem::remove(env_.home() / "config.toml");
    if (c.config) write_config(*c.config);
    ASSERT_EQ(call("open_settings_window_cmd", "{}"), "null");
    auto w = windows_.window("quorex-settings");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->calls, (std::vector<std::string>{std::string("background ") + c.alpha,
                                                  std::string("webview background ") + c.alpha, "show"}));
    ASSERT_TRUE(windows_.destroy("quorex-settings"));
  }
}

// Create, show and focus each put their own prefix on the host's message, and each leaves a
// different state behind: no window, a hidden window, or an open window that was told nothing.
TEST_F(WindowCommands, SettingsWindowFailuresCarryTheirStep) {
  {
    windows_.fail_on("create", "no display");
    EXPECT_EQ(call("open_settings_window_cmd", "{}"), "error: Failed to open settings window: no display");
    EXPECT_FALSE(windows_.exists("quorex-settings"));
    windows_.fail_on("create", "");
  }
  ScriptedWindows windows;
  app_.app().set_windows(&windows);
  windows.fail_on("show", "cannot map");
  EXPECT_EQ(call("open_settings_window_cmd", R"({"initialCategory":"general"})"),
            "error: Failed to show settings window: cannot map");
  EXPECT_TRUE(windows.exists("quorex-settings")) << "the window stays, hidden";

  // The window left by the failed show counts as open, so this call goes to the focus path. The
  // "show" failure is still armed, yet the error names focus.
  windows.fail_on("focus", "busy");
  EXPECT_EQ(call("open_settings_window_cmd", R"({"initialCategory":"general"})"),
            "error: Failed to focus settings window: busy");
  EXPECT_TRUE(sink_.events().empty()) << "nothing is sent to a window that did not take the focus";

  // A number where a string is expected is rejected with an error that names the field.
  auto bad = call("open_settings_window_cmd", R"({"initialCategory":5})");
  EXPECT_NE(bad.find("initialCategory"), std::string::npos) << bad;
  app_.app().set_windows(&windows_);
}

TEST_F(WindowCommands, NewMainWindowsGetTheirOwnLabelsAndAreFittedToTheirMonitor) {
  // The height limit is 1080 * 0.9 = 972, while the width of 1600 is under 1920 * 0.9 = 1728 and
  // stays. Centring gives (1920 - 1600) / 2 = 160 and (1080 - 972) / 2 = 54.
  windows_.next_monitor = shell::Monitor{0, 0, 1920, 1080, 1};
  std::set<std::string> labels;
  // The form of a version 4 UUID after the prefix: the third group starts with the version digit 4
  // and the fourth with the variant, 8, 9, a or b.
  const std::regex form("window-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 3; ++i) {
    auto reply = call("create_new_window_cmd", "{}");
    ASSERT_GE(reply.size(), 2u);
    ASSERT_EQ(reply.front(), '"') << reply;
    // The reply is a JSON string, so its quotes are cut off to get the label that the host knows.
    const auto label = reply.substr(1, reply.size() - 2);
    EXPECT_TRUE(std::regex_match(label, form)) << label;
    labels.insert(label);
    auto w = windows_.window(label);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->options.url, "/");
    EXPECT_EQ(w->options.title, "Quorex");
    EXPECT_EQ(w->options.width, 1600);
    EXPECT_EQ(w->options.height, 1200);
    EXPECT_TRUE(w->options.visible);
    EXPECT_TRUE(w->options.center);
    EXPECT_FALSE(w->options.decorations);
    EXPECT_FALSE(w->options.transparent);
    // 1600 by 1200 does not fit 1920 by 1080: the height drops to 90 % and it is centred.
    EXPECT_EQ(w->calls, (std::vector<std::string>{"size 1600 972", "position 160 54"}));
  }
  EXPECT_EQ(labels.size(), 3u);

  // The host's message is passed on as it is, without the step prefix that the settings window's
  // errors carry.
  windows_.fail_on("create", "the window system refused");
  EXPECT_EQ(call("create_new_window_cmd", "{}"), "error: the window system refused");
}

// Uses the test app's own host. The settings window must survive until the last main-kind window
// is asked to close, whichever of them that is.
TEST(WindowCommandsHeadless, WindowsAreRecordedAndTheSettingsWindowClosesWithTheLastMainWindow) {
  testing::HomeEnv env;
  RecordingSink sink;
  testing::TestApp app;
  app.app().set_events(&sink);
  auto& windows = app.windows();
  // Created before the hooks are set, so "main" is announced when it is destroyed but not when it
  // is created.
  ASSERT_TRUE(windows.create(shell::WindowOptions{.label = "main"}));
  // The serve mode hands each later window's route out as an address for a browser tab.
  std::mutex mutex;
  std::vector<std::string> announced;
  windows.set_hooks({.created =
                         [&](const shell::WindowOptions& options) {
                           std::scoped_lock lock(mutex);
                           announced.push_back("created " + options.label + " " + options.url);
                         },
                     .destroyed =
                         [&](const std::string& label) {
                           std::scoped_lock lock(mutex);
                           announced.push_back("destroyed " + label);
                         }});

  auto reply = shown(app.call_json("create_new_window_cmd", "{}"));
  ASSERT_EQ(reply.rfind("\"window-", 0), 0u) << reply;
  const auto extra = reply.substr(1, reply.size() - 2);
  EXPECT_TRUE(windows.exists(extra));
  EXPECT_EQ(*windows.title(extra), "Quorex");

  EXPECT_EQ(shown(app.call_json("open_settings_window_cmd", R"({"initialCategory":"general"})")), "null");
  EXPECT_EQ(*windows.title("quorex-settings"), "Quorex Settings");
  EXPECT_EQ(*windows.inner_size("quorex-settings"), (std::pair{1120.0, 900.0}));
  // The second open reuses the window: it sends an event and adds no "created" entry.
  EXPECT_EQ(shown(app.call_json("open_settings_window_cmd", R"({"initialCategory":"updates"})")), "null");
  EXPECT_EQ(sink.events(), std::vector<std::string>{R"(quorex-settings-navigate {"category":"updates"})"});

  // A close request for the settings window or for "main" leaves the settings window open while
  // another main-kind window remains. The event alone does not remove "main" from the host, hence
  // the explicit destroy.
  lib::on_window_event(app.app(), "quorex-settings", lib::WindowEvent::CloseRequested);
  lib::on_window_event(app.app(), "main", lib::WindowEvent::CloseRequested);
  ASSERT_TRUE(windows.destroy("main"));
  EXPECT_TRUE(windows.exists("quorex-settings")) << extra << " is still open";
  // The settings window goes on the request itself: the extra window is still in the host at this
  // point, and so no "destroyed" entry for it is expected below.
  lib::on_window_event(app.app(), extra, lib::WindowEvent::CloseRequested);
  EXPECT_FALSE(windows.exists("quorex-settings"));
  // Taken only after the last call that can run a hook, because the hooks lock the same mutex.
  std::scoped_lock lock(mutex);
  EXPECT_EQ(announced, (std::vector<std::string>{"created " + extra + " /",
                                                 "created quorex-settings /settings?category=general", "destroyed main",
                                                 "destroyed quorex-settings"}));
}

// Stands for a connected page: being attached to the hub is what counts, and whatever is sent to
// it is dropped.
class SilentChannel final : public shell::EventConnection {
 public:
  void send(std::shared_ptr<const std::string>) override {}
};

// A browser tab of the settings page that went away (or never connected) is not focused in vain.
TEST(ServedSettingsWindow, WithoutAChannelForTheGraceItCountsAsClosed) {
  testing::HomeEnv env;
  testing::TestApp app;
  // No sink is installed in this test, so the app's own events object is used; the cast to a
  // reference throws if that is not an EventHub.
  auto& hub = dynamic_cast<shell::EventHub&>(app.app().events());
  const std::chrono::milliseconds grace(50);
  close_settings_without_channel(hub, app.app(), grace);
  // Each window the host creates gets a watch of its own with the same grace, which covers a page
  // that never attaches a channel.
  app.windows().set_hooks({.created = [&](const shell::WindowOptions& options) {
                             watch_new_settings_window(hub, app.app(), options.label, grace);
                           }});
  // Polls for up to 100 * 10 ms = 1 s, twenty times the grace, and returns as soon as the window
  // is gone, so a slow machine does not fail the test and a fast one does not wait.
  auto gone = [&] {
    for (int i = 0; i < 100 && app.windows().exists("quorex-settings"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !app.windows().exists("quorex-settings");
  };
  ASSERT_EQ(shown(app.call_json("open_settings_window_cmd", "{}")), "null");
  EXPECT_TRUE(gone()) << "a page that never connected";

  ASSERT_EQ(shown(app.call_json("open_settings_window_cmd", "{}")), "null");
  auto channel = std::make_shared<SilentChannel>();
  hub.attach("quorex-settings", channel);
  // 150 ms is three times the grace, so a watch started at creation has run out by now and must
  // have seen the channel.
  std::this_thread::sleep_for(grace * 3);
  EXPECT_TRUE(app.windows().exists("quorex-settings")) << "a connected page stays";
  // The hub identifies a channel by its address; the local shared_ptr keeps the object alive
  // during the call.
  hub.detach(channel.get());
  EXPECT_TRUE(gone());
  ASSERT_EQ(shown(app.call_json("open_settings_window_cmd", "{}")), "null");
  EXPECT_TRUE(app.windows().exists("quorex-settings")) << "the next open makes a new one";
}

}  // namespace
}  // namespace quorex::commands
