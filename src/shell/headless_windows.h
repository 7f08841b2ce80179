#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/windows.h"

namespace quorex::shell {

// Windows without a display: each window is the browser tab that opened its page.
// Operations that only change how a window looks succeed and do nothing; questions
// about monitors and sizes have no answer.
class HeadlessWindows final : public WindowHost {
 public:
  // Told of each window created or destroyed, and of each show or focus of a known window,
  // after they are set (outside the lock).
  struct Hooks {
    std::function<void(const WindowOptions&)> created = {};
    std::function<void(const std::string& label)> destroyed = {};
    std::function<void(const std::string& label)> shown = {};
    std::function<void(const std::string& label)> focused = {};
  };
  void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }

  std::vector<std::string> labels() override;
  bool exists(const std::string& label) override;
  Status create(const WindowOptions& options) override;

  Status show(const std::string& label) override;
  Status hide(const std::string& label) override { return known(label); }
  Status focus(const std::string& label) override;
  Status unminimize(const std::string& label) override { return known(label); }
  Status minimize(const std::string& label) override { return known(label); }
  Status toggle_maximize(const std::string& label) override { return known(label); }
  Status set_fullscreen(const std::string& label, bool) override { return known(label); }
  Status close(const std::string& label) override { return destroy(label); }
  Status destroy(const std::string& label) override;
  Status reload(const std::string& label) override { return known(label); }
  Status set_decorations(const std::string& label, bool) override { return known(label); }
  Status set_background(const std::string& label, Rgba) override { return known(label); }
  Status set_webview_background(const std::string& label, Rgba) override { return known(label); }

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
  Status set_size(const std::string& label, double, double) override { return known(label); }
  Status set_position(const std::string& label, double, double) override { return known(label); }

 private:
  Status known(const std::string& label);
  struct Entry {
    std::string label;
    std::string title;
    double width, height;
  };
  std::mutex mutex_;
  std::vector<Entry> windows_;
  Hooks hooks_;
};

}  // namespace quorex::shell
