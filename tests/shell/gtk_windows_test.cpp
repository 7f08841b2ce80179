/*
 * Checks how GTK windows close and what the pages in them may load. The close test records which
 * hook each window triggers while the GTK loop is pumped. The two loading tests run a pair of
 * loopback servers, one standing for the program and one for everywhere else, and each logs the
 * paths it is asked for. A page tries to reach the foreign server and finally navigates to /done
 * on its own, which ends the wait; the two logs then show what got through.
 */
#include "shell/gtk/gtk_windows.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

#include "support/gtk_display.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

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
  // Takes no condition and always runs for the full time, so a caller can also use it to show that
  // something did not happen.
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
  // The hooks hold references to these, so they are declared before the windows and outlive them.
  std::vector<std::string> asked, closing;
  GtkWindows::Hooks hooks;
  hooks.boot = [](const WindowOptions&) { return WindowBoot{"about:blank", "", "http://127.0.0.1:1"}; };
  testing::TempDir filters;
  hooks.content_filter_dir = filters.path().string();
  hooks.close_guarded = [&](const std::string& label) { asked.push_back(label); };
  hooks.close_requested = [&](const std::string& label) { closing.push_back(label); };
  GtkWindows windows(std::move(hooks));
  ASSERT_TRUE(windows.create(WindowOptions{.label = "main", .width = 300, .height = 200}));
  ASSERT_TRUE(windows.create(WindowOptions{.label = "window-2", .width = 300, .height = 200}));
  ASSERT_TRUE(windows.set_close_guard("main", true));

  // Both calls return true, although only window-2 will go: for a guarded window, success means
  // that its page was asked. The effects arrive through the loop, hence the pump before the
  // checks.
  ASSERT_TRUE(windows.close("main"));
  ASSERT_TRUE(windows.close("window-2"));
  pump();
  EXPECT_TRUE(windows.exists("main"));
  EXPECT_FALSE(windows.exists("window-2"));  // no guard: the close goes on
  EXPECT_EQ(asked, std::vector<std::string>{"main"});
  EXPECT_EQ(closing, std::vector<std::string>{"window-2"});

  // destroy passes over the guard and asks nobody, but still reports the closing, so main is added
  // after window-2.
  ASSERT_TRUE(windows.destroy("main"));
  pump();
  EXPECT_FALSE(windows.exists("main"));
  EXPECT_EQ(closing, (std::vector<std::string>{"window-2", "main"}));
  // A window that is gone cannot be guarded.
  EXPECT_FALSE(windows.set_close_guard("main", true));
}

// The paths a server was asked for.
struct SeenPaths {
  // The server's handler writes while the test polls, so both sides take the lock, and all() hands
  // out a copy that can be searched without it.
  std::mutex lock;
  std::vector<std::string> paths;
  void add(const std::string& path) {
    std::lock_guard hold(lock);
    paths.push_back(path);
  }
  std::vector<std::string> all() {
    std::lock_guard hold(lock);
    return paths;
  }
};

TEST(GtkWindowsPluginFrames, ASandboxedFrameReachesNoListenerOffTheProgram) {
  if (!testing::gtk_display_open()) GTEST_SKIP() << "no display: run under xvfb-run";
  // Non-blocking, so that draining it stops as soon as no datagram is waiting.
  const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(udp, 0);
  // The port stays zero, so the system picks a free one, which getsockname then reads back for the
  // page's script.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string udp_port = std::to_string(ntohs(address.sin_port));

  using Handler = testing::HttpTestServer::Handler;
  using Connection = testing::HttpTestServer::Connection;
  // Declared ahead of the servers, whose handlers refer to them.
  SeenPaths foreign_seen, own_seen;
  testing::HttpTestServer foreign(Handler([&](const std::string& path, const Connection& out) {
    foreign_seen.add(path);
    out.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }));
  const std::string leak = foreign.url("/nav?secret=1");
  testing::HttpTestServer own(Handler([&](const std::string& path, const Connection& out) {
    own_seen.add(path);
    std::string body;
    // Without allow-same-origin the frame gets an opaque origin, though it may still run scripts.
    if (path == "/") body = "<iframe sandbox='allow-scripts' src='/frame'></iframe>";
    // The variable rtc stays 'absent' if the constructor throws. WebRTC gets 1.5 s to send
    // something, then the frame tries the foreign address, and 1.5 s later it goes home with the
    // result. That second timer lives in the frame's document, so it fires only if the navigation
    // away did not replace the document.
    if (path == "/frame") {
      // The frame tries WebRTC towards the UDP listener, then navigates itself away, then home.
      body = "<script>let rtc = 'absent';"
             "try { const pc = new RTCPeerConnection({ iceServers: [{ urls: 'stun:127.0.0.1:" + udp_port + "' }] });"
             "  pc.createDataChannel('x'); pc.createOffer().then((o) => pc.setLocalDescription(o)); rtc = 'made';"
             "} catch (e) {}"
             "setTimeout(() => { location.href = '" + leak + "';"
             "  setTimeout(() => { location.href = '/done?rtc=' + rtc; }, 1500); }, 1500);</script>";
    }
    out.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
  }));
  const std::string origin = own.url("");
  GtkWindows::Hooks hooks;
  hooks.boot = [&](const WindowOptions&) { return WindowBoot{own.url("/"), "", origin}; };
  testing::TempDir filters;
  hooks.content_filter_dir = filters.path().string();
  GtkWindows windows(std::move(hooks));
  ASSERT_TRUE(windows.create(WindowOptions{.label = "main", .width = 300, .height = 200}));

  int packets = 0;
  const auto home = [&] {
    auto seen = own_seen.all();
    // Accepts any result, so a frame that did get WebRTC also ends the wait, and the exact
    // comparison below reports it.
    return std::any_of(seen.begin(), seen.end(), [](const std::string& p) { return p.starts_with("/done"); });
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The script needs about 3 s; the limit of 15 s leaves room for a slow start. Datagrams are
  // counted as the loop turns, whatever they contain.
  while (!home() && std::chrono::steady_clock::now() < end) {
    pump(20);
    char buffer[2048];
    while (::recv(udp, buffer, sizeof buffer, 0) > 0) ++packets;
  }
  ::close(udp);
  (void)windows.destroy("main");
  pump();
  // Must hold for the rest to mean anything: an empty foreign log and no packets prove nothing if
  // the script never ran to its end.
  EXPECT_TRUE(home()) << "the frame never came back to the program";
  const auto seen = own_seen.all();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "/done?rtc=absent"), seen.end());
  EXPECT_EQ(foreign_seen.all(), std::vector<std::string>{});
  EXPECT_EQ(packets, 0);
}

// A page of the program that carries no load policy of its own (as a local file shown under the
// program's address): the window itself refuses every load off the program but the page's fetch.
TEST(GtkWindowsContentRules, APageLoadsNothingFromElsewhereButItsOwnFetch) {
  if (!testing::gtk_display_open()) GTEST_SKIP() << "no display: run under xvfb-run";
  using Handler = testing::HttpTestServer::Handler;
  using Connection = testing::HttpTestServer::Connection;
  SeenPaths foreign_seen, own_seen;
  testing::HttpTestServer foreign(Handler([&](const std::string& path, const Connection& out) {
    foreign_seen.add(path);
    out.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }));
  const std::string elsewhere = foreign.url("");
  testing::HttpTestServer own(Handler([&](const std::string& path, const Connection& out) {
    own_seen.add(path);
    std::string body;
    if (path == "/") {
      // Tries one load of each kind: font, stylesheet, image, sound, frame, script and socket. The
      // fetch uses no-cors because the foreign server sends no CORS headers, and finally() runs
      // whether it succeeds or fails. The 1.5 s before /done gives slower loads time to show up in
      // the log.
      body = "<style>@font-face { font-family: f; src: url(" + elsewhere + "/font.woff); } body { font-family: f; }</style>"
             "<link rel='stylesheet' href='" + elsewhere + "/sheet.css'>"
             "<img src='" + elsewhere + "/img.png'><img src='/own.png'>"
             "<audio src='" + elsewhere + "/sound.ogg' autoplay></audio>"
             "<iframe src='" + elsewhere + "/frame'></iframe>"
             "<script src='" + elsewhere + "/script.js'></script>"
             "<p>text</p><script>"
             "try { new WebSocket('ws://" + elsewhere.substr(7) + "/socket'); } catch (e) {}"
             "fetch('" + elsewhere + "/fetch', { mode: 'no-cors' }).catch(() => {}).finally(() =>"
             "  setTimeout(() => { location.href = '/done'; }, 1500));</script>";
    }
    out.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
  }));
  const std::string origin = own.url("");
  GtkWindows::Hooks hooks;
  hooks.boot = [&](const WindowOptions&) { return WindowBoot{own.url("/"), "", origin}; };
  testing::TempDir filters;
  hooks.content_filter_dir = filters.path().string();
  GtkWindows windows(std::move(hooks));
  ASSERT_TRUE(windows.create(WindowOptions{.label = "main", .width = 300, .height = 200}));
  const auto done = [&] {
    auto seen = own_seen.all();
    return std::find(seen.begin(), seen.end(), "/done") != seen.end();
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < end) pump(20);
  (void)windows.destroy("main");
  pump();
  // Fatal, since an unfinished page may not have tried every load yet.
  ASSERT_TRUE(done()) << "the page never finished";
  const auto seen = own_seen.all();
  // Shows that images as such still load, so the missing foreign one was refused for where it
  // lives.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "/own.png"), seen.end());
  // Compares the whole log: the fetch must have arrived, exactly once, and nothing else with it.
  EXPECT_EQ(foreign_seen.all(), std::vector<std::string>{"/fetch"});
}

}  // namespace
}  // namespace quorex::shell
