/*
 * Checks the web browser commands against a fake registry that keeps views in a map and logs what
 * it was asked to do. Requests go through the app as JSON, the commands validate them and call the
 * registry, and the tests then compare the reply, the stored view and the log. A last test leaves
 * the registry out, as in a run served to a browser.
 */
#include "commands/web_browser_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "shell/web_browser_views.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::shown;
using testing::TestApp;

// A registry that records what the commands asked of it.
class FakeViews final : public shell::WebBrowserViews {
 public:
  // The state last given to a view. The tests read it to tell what the commands decided, such as
  // whether the view is visible.
  struct View {
    std::string window, url;
    shell::WebViewBounds bounds;
    bool shown = false;
  };
  std::map<std::string, View> views;
  std::vector<std::string> log;
  // Each override holds this lock. The tests read views and log without it, which works because
  // they do so after a call has returned.
  std::mutex mutex;

  bool exists(const std::string& label) override {
    std::scoped_lock lock(mutex);
    return views.contains(label);
  }
  Status create(const std::string& window, const std::string& label, const std::string& url,
                shell::WebViewBounds bounds, bool shown) override {
    std::scoped_lock lock(mutex);
    views[label] = {window, url, bounds, shown};
    log.push_back("create " + label + " " + url);
    return {};
  }
  // Placing and showing are not logged, so the log compared at the end holds creation, loading,
  // scripts and closing. The subscript would add an entry for an unknown label.
  Status place(const std::string& label, shell::WebViewBounds bounds, bool shown) override {
    std::scoped_lock lock(mutex);
    views[label].bounds = bounds;
    views[label].shown = shown;
    return {};
  }
  Status show(const std::string& label) override {
    std::scoped_lock lock(mutex);
    views[label].shown = true;
    return {};
  }
  Result<std::string> current_url(const std::string& label) override {
    std::scoped_lock lock(mutex);
    return views[label].url;
  }
  Status navigate(const std::string& label, const std::string& url) override {
    std::scoped_lock lock(mutex);
    views[label].url = url;
    log.push_back("navigate " + label + " " + url);
    return {};
  }
  Status reload(const std::string& label) override {
    std::scoped_lock lock(mutex);
    log.push_back("reload " + label);
    return {};
  }
  Status run_script(const std::string& label, const std::string& script) override {
    std::scoped_lock lock(mutex);
    log.push_back("script " + label + " " + script);
    return {};
  }
  Status close(const std::string& label) override {
    std::scoped_lock lock(mutex);
    views.erase(label);
    log.push_back("close " + label);
    return {};
  }
};

std::string call(TestApp& app, const std::string& name, const nlohmann::json& body, const std::string& window = "main") {
  return shown(app.call(name, body, nullptr, {}, window));
}

// An empty url is sent as JSON null, which tests the case of no address. The position is fixed,
// since the tests vary only the size.
std::string create(TestApp& app, const std::string& label, const std::string& url, double width, double height,
                   const std::string& window = "main") {
  return call(app, "create_web_browser_webview_cmd",
              {{"label", label}, {"url", url.empty() ? nlohmann::json(nullptr) : nlohmann::json(url)},
               {"x", 1}, {"y", 2}, {"width", width}, {"height", height}},
              window);
}

TEST(WebBrowserCommands, CreatePlaceNavigateAndClose) {
  TestApp app;
  auto views = std::make_shared<FakeViews>();
  // Registered under the interface type, because that is the type the commands can know.
  app.app().manage<shell::WebBrowserViews>(views);

  EXPECT_EQ(create(app, "wb-1", "", 10, 10), "error: Web Browser webview requires an http(s) URL");
  EXPECT_EQ(create(app, "wb-1", "example.com", 10, 10), "error: relative URL without a base");
  EXPECT_EQ(create(app, "wb-1", "file:///etc", 10, 10), "error: Unsupported Web Browser URL: file:///etc");
  // None of the three refused addresses got as far as creating a view.
  EXPECT_TRUE(views->views.empty());
  EXPECT_EQ(create(app, "wb-1", "HTTPS://Example.com", 0, 10), "null");
  // The address is normalised before it reaches the registry: scheme and host in lower case, and a
  // slash for the empty path.
  EXPECT_EQ(views->views["wb-1"].url, "https://example.com/");
  EXPECT_FALSE(views->views["wb-1"].shown) << "a new view narrower than 1 starts hidden";

  // An existing view is moved and shown; the URL it shows already does not reload it.
  EXPECT_EQ(create(app, "wb-1", "https://example.com/", 0, 10, "second"), "null");
  // The width is 0 again, yet the view is now shown: the rule that starts a narrow view hidden
  // holds for new views, not for this path.
  EXPECT_TRUE(views->views["wb-1"].shown);
  // The request came from the window "second", but an existing view stays with the window that
  // created it.
  EXPECT_EQ(views->views["wb-1"].window, "main");
  // Unlike the create command, navigating loads the address even when the view already shows it,
  // so this call appears in the log.
  EXPECT_EQ(call(app, "navigate_web_browser_webview_cmd", {{"label", "wb-1"}, {"url", "https://example.com/"}}),
            "null");
  // Here the address differs from the one shown, so create navigates the existing view instead of
  // making a new one.
  EXPECT_EQ(create(app, "wb-1", "https://example.com/b", 5, 5), "null");

  EXPECT_EQ(call(app, "set_web_browser_webview_bounds_cmd",
                           {{"label", "wb-1"}, {"x", 3}, {"y", 4}, {"width", 50}, {"height", 0.5}, {"visible", true}}),
            "null");
  EXPECT_FALSE(views->views["wb-1"].shown) << "height below 1 hides it";
  for (const char* name : {"web_browser_go_back_cmd", "web_browser_go_forward_cmd", "web_browser_reload_cmd"})
    EXPECT_EQ(call(app, name, {{"label", "wb-1"}}), "null") << name;
  EXPECT_EQ(call(app, "destroy_web_browser_webview_cmd", {{"label", "wb-1"}}), "null");
  // The order is compared as a whole. Nothing stands between the create entry and the first
  // navigate, which proves that the repeated create did not reload. Back and forward are run as
  // page scripts, while reload has a method of its own.
  EXPECT_EQ(views->log, (std::vector<std::string>{
                            "create wb-1 https://example.com/", "navigate wb-1 https://example.com/",
                            "navigate wb-1 https://example.com/b", "script wb-1 history.back()",
                            "script wb-1 history.forward()", "reload wb-1", "close wb-1"}));

  // No view has the label (a window's label included).
  for (const std::string label : {"wb-1", "main"}) {
    const std::string missing = "error: Web Browser webview '" + label + "' not found";
    EXPECT_EQ(call(app, "navigate_web_browser_webview_cmd", {{"label", label}, {"url", "https://a.example/"}}),
              missing);
    for (const char* name : {"web_browser_go_back_cmd", "web_browser_go_forward_cmd", "web_browser_reload_cmd"})
      EXPECT_EQ(call(app, name, {{"label", label}}), missing) << name;
    // Destroying or placing a missing view is not an error, unlike navigating it, so closing twice
    // does no harm.
    EXPECT_EQ(call(app, "destroy_web_browser_webview_cmd", {{"label", label}}), "null");
    EXPECT_EQ(call(app, "set_web_browser_webview_bounds_cmd",
                             {{"label", label}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"visible", true}}),
              "null");
  }
  // Both x and width have the wrong type, and the reply names x alone.
  EXPECT_EQ(call(app, "create_web_browser_webview_cmd", {{"label", "wb-2"}, {"x", "1"}, {"width", "bad"}}),
            "error: invalid args `x` for command `create_web_browser_webview_cmd`: invalid type: string \"1\", "
            "expected f64");
}

TEST(WebBrowserCommands, BrowserServedRunsHaveNoViews) {
  // No registry is managed in this app. Commands that need a view are refused with one common
  // message, while destroying and placing still answer null because there is nothing to act on.
  TestApp app;
  const std::string refusal = "error: Web Browser views need the desktop window";
  EXPECT_EQ(create(app, "wb-1", "https://a.example/", 10, 10), refusal);
  EXPECT_EQ(call(app, "navigate_web_browser_webview_cmd", {{"label", "wb-1"}, {"url", "https://a.example/"}}),
            refusal);
  for (const char* name : {"web_browser_go_back_cmd", "web_browser_go_forward_cmd", "web_browser_reload_cmd"})
    EXPECT_EQ(call(app, name, {{"label", "wb-1"}}), refusal) << name;
  EXPECT_EQ(call(app, "destroy_web_browser_webview_cmd", {{"label", "wb-1"}}), "null");
  EXPECT_EQ(call(app, "set_web_browser_webview_bounds_cmd",
                           {{"label", "wb-1"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"visible", true}}),
            "null");
}

}  // namespace
}  // namespace quorex::commands
