/*
 * Prepares the main window at start-up, sizes windows against their monitor, and closes the
 * settings window along with the last main one. setup_app drives the first part and
 * on_window_event the last. Windows are addressed by label throughout, and one that is missing is
 * skipped.
 */
#include "lib/main_window.h"

#include <algorithm>
#include <cmath>

#include "lib/pending_opens.h"
#include "lib/startup_updates.h"
#include "shell/app.h"

namespace quorex::lib {

std::optional<WindowFit> fit_to_monitor(double window_width, double window_height, double monitor_x,
                                        double monitor_y, double monitor_width, double monitor_height) {
  // One side that is too long is enough to refit both. A 1200 by 800 window on a 1000 by 700
  // monitor at the origin becomes 900 by 630, placed at 50, 35.
  if (monitor_width >= window_width && monitor_height >= window_height) return std::nullopt;
  auto side = [](double window, double monitor, double floor_value) {
    const double ninety = std::floor(0.9 * monitor);
    const double limited = std::isnan(window) ? ninety : std::min(ninety, window);
    // The minimum is applied last and wins over the 90 percent: a monitor 800 wide gives 720,
    // which is raised to 800.
    return std::max(limited, floor_value);
  };
  WindowFit fit{};
  fit.width = side(window_width, monitor_width, 800);
  fit.height = side(window_height, monitor_height, 600);
  fit.x = monitor_x + (monitor_width - fit.width) * 0.5;
  fit.y = monitor_y + (monitor_height - fit.height) * 0.5;
  return fit;
}

void fit_main_window_to_monitor(shell::WindowHost& windows, const std::string& label) {
  auto monitor = windows.current_monitor(label);
  if (!monitor) return;
  auto scale = windows.scale_factor(label);
  // The scale is a divisor below, so without a positive one the window is left as it is.
  if (!scale || *scale <= 0) return;
  auto outer = windows.outer_size(label);
  if (!outer) return;
  // Sizes and positions are divided by the scale to get logical pixels: at scale 2, an outer width
  // of 2400 counts as 1200.
  const double s = *scale;
  auto fit = fit_to_monitor(outer->first / s, outer->second / s, monitor->x / s, monitor->y / s, monitor->width / s,
                            monitor->height / s);
  if (!fit) return;
  (void)windows.set_size(label, fit->width, fit->height);
  (void)windows.set_position(label, fit->x, fit->y);
}

void apply_window_transparency(shell::WindowHost& windows, const std::string& label, bool enabled) {
  const shell::Rgba color = enabled ? shell::Rgba{0, 0, 0, 0} : shell::Rgba{0, 0, 0, 255};
  // The page is drawn over the window, so both backgrounds have to change for the desktop to show
  // through. If the window refuses, the page is left alone.
  if (windows.set_background(label, color)) (void)windows.set_webview_background(label, color);
  // Backdrop effects have no counterpart here; the transparent background is the whole effect.
}

void apply_window_transparency_to_app_windows(shell::App& app, bool enabled) {
  auto& windows = app.windows();
  for (const char* label : {"main", "quorex-settings"}) {
    if (windows.exists(label)) apply_window_transparency(windows, label, enabled);
  }
}

void setup_app(shell::App& app) {
  auto& windows = app.windows();
  // The window is shown last, once its frame, size and background are set, so those changes are
  // not seen. Without a main window the steps after this block still run.
  if (windows.exists("main")) {
    (void)windows.set_decorations("main", false);
    fit_main_window_to_monitor(windows, "main");
    apply_window_transparency(windows, "main", false);
    (void)windows.show("main");
  }
  pending_opens::queue_startup_open_args(app);
  // The stores and the first folder are made ready while the page loads.
  lib::begin_startup_updates(app);
}

// Works by exclusion: a window with a new label counts as a main one, and so keeps the settings
// open, unless it is named here.
bool is_main_kind(const std::string& label) { return label != "quorex-settings" && label != "quorex-author"; }

void close_settings_after_last_main_window(shell::App& app, const std::string& closing) {
  if (!is_main_kind(closing)) return;
  auto& windows = app.windows();
  const auto labels = windows.labels();
  const bool other_main_left = std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
    // The closing window may still be in the list while its close is only requested, so it is left
    // out by label.
    return label != closing && is_main_kind(label);
  });
  if (other_main_left) return;
  if (windows.exists("quorex-settings")) (void)windows.close("quorex-settings");
}

void on_window_event(shell::App& app, const std::string& label, WindowEvent event) {
  if (event == WindowEvent::CloseRequested) close_settings_after_last_main_window(app, label);
}

}  // namespace quorex::lib
