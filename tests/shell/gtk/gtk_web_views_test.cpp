/*
 * Runs real WebKit views inside a GTK window and checks what they report as recorded events, what
 * they leave on disk and what a live command server lets them do. The fixture opens one window
 * labelled main, puts the views on it and serves pages from a loopback HTTP server. Loads, scripts
 * and downloads progress only while the GTK loop turns, so the tests alternate calls on the views
 * with a helper that turns the loop and polls a condition. The last test adds the program's own
 * server on a second thread and has an embedded page call it.
 */
#include "shell/gtk/gtk_web_views.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "commands/command_table.h"
#include "lib/startup_context.h"
#include "shell/access.h"
#include "shell/app.h"
#include "shell/assets.h"
#include "shell/events.h"
#include "shell/headless_windows.h"
#include "shell/server.h"
#include "support/gtk_display.h"
#include "support/http_test_server.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

namespace quorex::shell {
namespace {

namespace fs = std::filesystem;
using testing::HttpTestServer;

// Child views need a display: run under xvfb-run; without one the tests are skipped.
class GtkWebViewsTest : public ::testing::Test {
 protected:
  // A skip leaves before windows and views are set, yet TearDown still runs, so it must cope with
  // both being null.
  void SetUp() override {
    if (!testing::gtk_display_open()) GTEST_SKIP() << "no display: run under xvfb-run to test the web-browser views";
    ::setenv("XDG_DOWNLOAD_DIR", downloads.path().c_str(), 1);
    GtkWindows::Hooks hooks;
    hooks.boot = [](const WindowOptions&) { return WindowBoot{"about:blank", "", "http://127.0.0.1:1"}; };
    windows = std::make_unique<GtkWindows>(std::move(hooks));
    ASSERT_TRUE(windows->create(WindowOptions{.label = "main", .width = 400, .height = 300}));
    views = std::make_unique<GtkWebViews>(*windows, events, data.path());
  }
  void TearDown() override {
    // The views are built on *windows, so they go first. The short turn of the loop afterwards
    // lets queued GTK work run while the fixture's members still exist.
    views.reset();
    if (windows) (void)windows->destroy("main");
    pump_until([] { return false; }, 50);
    ::unsetenv("XDG_DOWNLOAD_DIR");
  }

  // Runs the GTK loop until `done` holds or `limit_ms` passes.
  template <class Done>
  static bool pump_until(Done done, int limit_ms = 5000) {
    // The condition is tested before the loop turns, so one that already holds returns at once. A
    // condition that is always false turns this into a fixed delay, which tests use when nothing
    // is expected to happen.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline counts a result that came in during the final turn.
    return done();
  }
  bool saw(const std::string& event) {
    // Each poll searches the whole history, so an event that arrived before the call counts too.
    // The match is on the full text, including the order of the JSON keys.
    return pump_until([&] {
      auto all = events.events();
      return std::find(all.begin(), all.end(), event) != all.end();
    });
  }

  HttpTestServer server{HttpTestServer::Handler([](const std::string& path, const HttpTestServer::Connection& out) {
    std::string body;
    std::string type = "text/html";
    if (path == "/report.pdf") {
      body = "%PDF-1.4 not really";
      // A type the view does not display, so navigating to it ends in a download instead of a
      // page.
      type = "application/octet-stream";
    } else {
      body = "<html><head><title>One</title></head><body><a id=m href='mailto:a@b.example'>m</a><a id=n target=_blank href='https://other.example/x'>n</a></body></html>";
    }
    out.send("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
  })};
  testing::TempDir downloads;
  testing::TempDir data;
  testing::RecordingSink events;
  std::unique_ptr<GtkWindows> windows;
  // Declared last so that it is destroyed first, before the windows, events and data folder it was
  // given.
  std::unique_ptr<GtkWebViews> views;
};

TEST_F(GtkWebViewsTest, PageEventsPolicyAndDownloads) {
  const std::string page = server.url("/page");
  ASSERT_TRUE(views->create("main", "wb-1", page, {10, 20, 200, 100}, true));
  EXPECT_TRUE(views->exists("wb-1"));
  // Windows and views share one set of labels: neither main nor a label already in use can name a
  // new view.
  EXPECT_FALSE(views->exists("main")) << "a window's label names no view";
  EXPECT_FALSE(views->create("main", "main", page, {0, 0, 1, 1}, true));
  EXPECT_FALSE(views->create("main", "wb-1", page, {0, 0, 1, 1}, true));
  // One load reports twice: first with an empty title, then again once the page's title is known.
  ASSERT_TRUE(saw(R"(web-browser-navigated {"label":"wb-1","url":")" + page + R"(","title":""})"));
  ASSERT_TRUE(saw(R"(web-browser-navigated {"label":"wb-1","url":")" + page + R"(","title":"One"})"));

  ASSERT_TRUE(views->run_script("wb-1", "document.getElementById('m').click()"));
  EXPECT_TRUE(saw(R"(web-browser-os-url {"url":"mailto:a@b.example"})"));
  ASSERT_TRUE(views->run_script("wb-1", "document.getElementById('n').click()"));
  EXPECT_TRUE(saw(R"(web-browser-new-window {"url":"https://other.example/x"})"));
  // A refused navigation sends no event to wait for, so the test gives it 300 ms and checks that
  // the address is still the page's.
  ASSERT_TRUE(views->run_script("wb-1", "location.href = 'file:///etc/passwd'"));
  pump_until([] { return false; }, 300);
  EXPECT_EQ(views->current_url("wb-1").value(), page);

  // The name is taken before the download starts, so the new file has to become "report (1).pdf"
  // and the existing one must keep its text.
  std::ofstream(downloads.path() / "report.pdf") << "mine";
  ASSERT_TRUE(views->navigate("wb-1", server.url("/report.pdf")));
  EXPECT_TRUE(pump_until([&] { return fs::exists(downloads.path() / "report (1).pdf"); }));
  std::ifstream kept(downloads.path() / "report.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");

  ASSERT_TRUE(views->close("wb-1"));
  EXPECT_FALSE(views->exists("wb-1"));
  EXPECT_TRUE(views->create("main", "wb-1", page, {0, 0, 0, 5}, false)) << "a closed label is free again";
}

TEST_F(GtkWebViewsTest, BoundsPlaceTheViewOnItsWindowsLayer) {
  ASSERT_TRUE(views->create("main", "wb-2", "about:blank", {0, 0, 0, 0}, false));
  // Zero and fractional sizes such as 120.5 by 0.5 are valid bounds; only an unknown label makes
  // the call return false.
  ASSERT_TRUE(views->place("wb-2", {30, 40, 120.5, 0.5}, false));
  ASSERT_TRUE(views->place("wb-2", {30, 40, 120, 60}, true));
  pump_until([] { return false; }, 100);
  EXPECT_FALSE(views->place("nothing", {0, 0, 1, 1}, true));
}

// The program's command channel on loopback, as the desktop run serves it.
struct Channel {
  boost::asio::io_context io;
  // Keeps io.run() from returning while no request is pending.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{boost::asio::make_work_guard(io)};
  boost::asio::thread_pool blocking{1};
  AssetTable assets;
  StartupContext context{*lib::build_startup_context(assets)};
  App app{io, blocking, context};
  HeadlessWindows windows;
  EventHub events;
  AccessControl access;
  // Atomic because it is raised while the server handles a request and read by the test thread.
  std::atomic<int> commands_run{0};
  Server server{io, app, access, assets, events,
                {[this](CommandRequest&& request) {
                   ++commands_run;
                   return commands::invoke_handler(std::move(request));
                 },
                 [](CommandRequest&&) {}}};
  unsigned short port = 0;
  std::thread thread;
  Channel() {
    // Everything is wired up and listening before the thread starts, so no request can meet a
    // half-built channel.
    app.set_windows(&windows);
    app.set_events(&events);
    port = *server.listen(0);
    (void)access.register_window("main");
    thread = std::thread([this] { io.run(); });
  }
  // The thread must be joined before the members go: it runs io, and destroying a joinable
  // std::thread ends the process.
  ~Channel() {
    server.stop();
    work.reset();
    io.stop();
    thread.join();
    blocking.join();
  }
};

TEST_F(GtkWebViewsTest, AnEmbeddedPageIsRefusedByTheChannel) {
  Channel channel;
  const std::string target = "http://127.0.0.1:" + std::to_string(channel.port) + "/ipc/greet";
  HttpTestServer page(HttpTestServer::Handler([&](const std::string&, const HttpTestServer::Connection& out) {
    // The page writes the outcome into its title because a title change comes back to the test as
    // an event. It is served from another port than the channel, which makes the call
    // cross-origin.
    const std::string body = "<script>fetch('" + target +
                             "', {method: 'POST', body: '{\"name\":\"x\"}', credentials: 'include'})"
                             ".then(r => document.title = 'status ' + r.status, () => document.title = 'failed');"
                             "</script>";
    out.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }));
  ASSERT_TRUE(views->create("main", "wb-3", page.url("/"), {0, 0, 100, 100}, true));
  EXPECT_TRUE(pump_until([&] {
    for (const auto& event : events.events()) {
      if (event.find("\"title\":\"status ") != std::string::npos || event.find("\"title\":\"failed\"") != std::string::npos)
        return true;
    }
    return false;
  }));
  // The page holds no cookie or secret of the program: the channel refuses it (403, which the
  // page sees as a failed cross-origin fetch) and runs nothing.
  for (const auto& event : events.events()) EXPECT_EQ(event.find("\"title\":\"status 200\""), std::string::npos) << event;
  // The counter sits in the command handler itself, so zero shows that the refusal came before any
  // command was reached.
  EXPECT_EQ(channel.commands_run.load(), 0);
}

}  // namespace
}  // namespace quorex::shell
