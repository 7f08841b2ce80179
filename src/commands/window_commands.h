#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"
#include "shell/windows.h"

namespace quorex::shell {
class App;
class EventHub;
}  // namespace quorex::shell

namespace quorex::commands {

// A further main window "window-<uuid>" on "/", fitted to its monitor; answers its label.
// A failure to build it is the window system's own message.
Result<std::string> create_new_window_cmd(std::reference_wrapper<shell::App> app);

// Opens "quorex-settings" on "/settings" (or "/settings?category=<trimmed category>"),
// centred over a main-kind window; when it is open already, focuses it and sends
// "quorex-settings-navigate" with the category instead.
Status open_settings_window_cmd(std::reference_wrapper<shell::App> app, std::optional<std::string> initial_category);

// The category last sent to the open settings window, once, or null: a page reads it when it
// has started listening, so a request sent before then is not lost.
Result<std::optional<std::string>> take_settings_navigation_cmd(std::reference_wrapper<shell::App> app);

// Browser-served runs: a settings tab whose page holds no event connection for `grace` (after
// it was opened, or after its last connection closed) counts as closed, so the next open makes
// a new tab. `watch_new_settings_window` starts the count for a window just created.
void close_settings_without_channel(shell::EventHub& hub, shell::App& app, std::chrono::milliseconds grace);
void watch_new_settings_window(shell::EventHub& hub, shell::App& app, const std::string& label,
                               std::chrono::milliseconds grace);
inline constexpr std::chrono::milliseconds kSettingsChannelGrace{5'000};

// How a new settings window is placed: centred over `reference` (a main-kind window) in
// logical pixels, or centred on the screen when there is none or it cannot be measured.
void position_settings_window(shell::WindowOptions& options, shell::WindowHost& windows,
                              const std::optional<std::string>& reference);

}  // namespace quorex::commands
