#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::shell {

struct Monitor {
  double x = 0, y = 0;            // physical position
  double width = 0, height = 0;   // physical size
  double scale = 1.0;
};

struct WindowOptions {
  std::string label;
  std::string url = "/";  // route of the interface
  std::string title = "Quorex";
  double width = 1600, height = 1200;  // logical
  std::optional<double> x{}, y{};      // logical; centred when absent and `center`
  bool center = true;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool transparent = false;
  bool drag_drop = true;  // files dragged in from other programs reach the page as window events
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The windows of the application. Every operation may be called from any thread; a
// windowing implementation carries it over to its main thread and waits for it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual std::vector<std::string> labels() = 0;
  virtual bool exists(const std::string& label) = 0;
  virtual Status create(const WindowOptions& options) = 0;

  virtual Status show(const std::string& label) = 0;
  virtual Status hide(const std::string& label) = 0;
  virtual Status focus(const std::string& label) = 0;
  virtual Status unminimize(const std::string& label) = 0;
  virtual Status minimize(const std::string& label) = 0;
  virtual Status toggle_maximize(const std::string& label) = 0;
  virtual Status set_fullscreen(const std::string& label, bool fullscreen) = 0;
  virtual Status close(const std::string& label) = 0;
  virtual Status destroy(const std::string& label) = 0;
  virtual Status reload(const std::string& label) = 0;
  virtual Status set_decorations(const std::string& label, bool on) = 0;
  virtual Status set_background(const std::string& label, Rgba color) = 0;
  virtual Status set_webview_background(const std::string& label, Rgba color) = 0;

  virtual Result<bool> is_focused(const std::string& label) = 0;
  virtual Result<bool> is_visible(const std::string& label) = 0;
  virtual Result<bool> is_maximized(const std::string& label) = 0;
  virtual Result<bool> is_minimized(const std::string& label) = 0;
  virtual Result<bool> is_fullscreen(const std::string& label) = 0;
  virtual Result<std::string> title(const std::string& label) = 0;

  virtual Result<Monitor> current_monitor(const std::string& label) = 0;
  virtual Result<double> scale_factor(const std::string& label) = 0;
  // Outer size and position in physical pixels.
  virtual Result<std::pair<double, double>> outer_size(const std::string& label) = 0;
  virtual Result<std::pair<double, double>> outer_position(const std::string& label) = 0;
  virtual Result<std::pair<double, double>> inner_size(const std::string& label) = 0;
  // Logical pixels.
  virtual Status set_size(const std::string& label, double width, double height) = 0;
  virtual Status set_position(const std::string& label, double x, double y) = 0;
};

}  // namespace quorex::shell
