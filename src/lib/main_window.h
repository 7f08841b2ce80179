#pragma once

#include <optional>
#include <string>

namespace quorex::shell {
class App;
class WindowHost;
}  // namespace quorex::shell

namespace quorex::lib {

struct WindowFit {
  double width, height, x, y;  // logical pixels
};

// Where a window of the given logical size goes on a monitor of the given logical origin
// and size: nothing when it fits; otherwise each side at most 90 % of the monitor (but at
// least 800 by 600), centred on the monitor.
std::optional<WindowFit> fit_to_monitor(double window_width, double window_height, double monitor_x,
                                        double monitor_y, double monitor_width, double monitor_height);

void fit_main_window_to_monitor(shell::WindowHost& windows, const std::string& label);
void apply_window_transparency(shell::WindowHost& windows, const std::string& label, bool enabled);
void apply_window_transparency_to_app_windows(shell::App& app, bool enabled);

// The set-up hook: prepares "main" (no system frame, fitted, opaque, shown), then queues
// the program's own path arguments.
void setup_app(shell::App& app);

enum class WindowEvent { CloseRequested, Other };
void on_window_event(shell::App& app, const std::string& label, WindowEvent event);

// Every window but the settings and author windows: the main window and the extra ones.
bool is_main_kind(const std::string& label);

// Closes the settings window once no main-kind window is left besides `closing`.
void close_settings_after_last_main_window(shell::App& app, const std::string& closing);

}  // namespace quorex::lib
