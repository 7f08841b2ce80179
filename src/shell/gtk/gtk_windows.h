#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "shell/close_guard.h"
#include "shell/windows.h"

namespace quorex::shell {

// How a new window's page is started: the address it loads (the one-time token route)
// and the script that hands the page its label and secret before any page script runs.
struct WindowBoot {
  std::string url;
  std::string init_script;
  std::string own_origin;  // "http://127.0.0.1:<port>"; navigation elsewhere is refused
};

// Where WebKit injects a window's init script: the program's own pages, never the
// local-file route under them. WebKit's URL patterns carry no port, so both name the host.
struct InitScriptPatterns {
  std::string allow;  // "http://127.0.0.1/*"
  std::string block;  // "http://127.0.0.1/__quorex/asset/*"
};
InitScriptPatterns init_script_patterns(std::string_view own_origin);

// The web view's content rules (WebKit's content-blocker JSON) for a window of the program:
// every load is refused but the program's own (`own_origin` over http and ws), data:, blob:
// and about:, and the page's own fetch requests, which carry the registry's and a plug-in's
// gated fetch (the page's policy leaves them open too).
std::string own_origin_content_rules(std::string_view own_origin);

// GTK 3 windows holding WebKitGTK views. Operations may come from any thread; each is
// carried over to the GTK main thread and awaited.
class GtkWindows final : public WindowHost, public CloseGuardWindows {
 public:
  struct Hooks {
    std::function<WindowBoot(const WindowOptions&)> boot;
    std::function<void(const std::string& label)> close_requested;
    // A close the page holds: the page is asked with "close-requested".
    std::function<void(const std::string& label)> close_guarded;
    std::function<void(const std::string& label)> destroyed;
    std::function<void()> last_window_closed;
    // A window's drag of files from another program: event name and JSON payload for its page.
    std::function<void(const std::string& label, std::string_view event, const std::string& payload)> drag_drop;
    // Where WebKit keeps the compiled content rules; empty: a folder of the user's cache.
    std::string content_filter_dir;
  };

  explicit GtkWindows(Hooks hooks);
  ~GtkWindows() override;

  // Opens the display, or says why none could be; call once on the main thread before anything else.
  static Status init_display(int* argc, char*** argv);
  // Runs the GTK main loop on the calling (main) thread until the last window closes.
  static void run_main_loop();
  static void quit_main_loop();

  // The GtkFixed above a window's page that holds its child web views; main thread only.
  void* child_view_layer(const std::string& label);
  // The WebKitWebView of a window's page; main thread only.
  void* web_view(const std::string& label);

  std::vector<std::string> labels() override;
  bool exists(const std::string& label) override;
  Status create(const WindowOptions& options) override;
  Status show(const std::string& label) override;
  Status hide(const std::string& label) override;
  Status focus(const std::string& label) override;
  Status unminimize(const std::string& label) override;
  Status minimize(const std::string& label) override;
  Status toggle_maximize(const std::string& label) override;
  Status set_fullscreen(const std::string& label, bool fullscreen) override;
  Status close(const std::string& label) override;
  Status destroy(const std::string& label) override;
  Status reload(const std::string& label) override;
  Status set_decorations(const std::string& label, bool on) override;
  Status set_background(const std::string& label, Rgba color) override;
  Status set_webview_background(const std::string& label, Rgba color) override;
  Status set_close_guard(const std::string& label, bool on) override;
  Result<bool> is_focused(const std::string& label) override;
  Result<bool> is_visible(const std::string& label) override;
  Result<bool> is_maximized(const std::string& label) override;
  Result<bool> is_minimized(const std::string& label) override;
  Result<bool> is_fullscreen(const std::string& label) override;
  Result<std::string> title(const std::string& label) override;
  Result<Monitor> current_monitor(const std::string& label) override;
  Result<double> scale_factor(const std::string& label) override;
  Result<std::pair<double, double>> outer_size(const std::string& label) override;
  Result<std::pair<double, double>> outer_position(const std::string& label) override;
  Result<std::pair<double, double>> inner_size(const std::string& label) override;
  Status set_size(const std::string& label, double width, double height) override;
  Status set_position(const std::string& label, double x, double y) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorex::shell
