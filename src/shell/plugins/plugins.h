#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "shell/plugins/plugin.h"

namespace quorex::shell {

class App;

// The shell plug-ins, one factory each; the name a plug-in answers to is in brackets.
std::unique_ptr<ShellPlugin> make_event_plugin();         // "event"
std::unique_ptr<ShellPlugin> make_app_plugin();           // "app"
std::unique_ptr<ShellPlugin> make_os_plugin();            // "os"
std::unique_ptr<ShellPlugin> make_store_plugin();         // "store"
std::unique_ptr<ShellPlugin> make_opener_plugin();        // "opener"
std::unique_ptr<ShellPlugin> make_dialog_plugin();        // "dialog"
std::unique_ptr<ShellPlugin> make_window_plugin();        // "window"
std::unique_ptr<ShellPlugin> make_webview_plugin();       // "webview"
std::unique_ptr<ShellPlugin> make_window_state_plugin();  // "window-state"
std::unique_ptr<ShellPlugin> make_updater_plugin();       // "updater"
std::unique_ptr<ShellPlugin> make_process_plugin();       // "process"
std::unique_ptr<ShellPlugin> make_drag_plugin();          // "drag"
std::unique_ptr<ShellPlugin> make_liquid_glass_plugin();  // "liquid-glass"
std::unique_ptr<ShellPlugin> make_clipboard_plugin();     // "clipboard"

// The window states for the start-up and the shutdown: every window but the settings
// window is saved; a window without a saved state is left as it is.
Status save_all_window_states(App& app);
Status restore_window_state(App& app, const std::string& label);

}  // namespace quorex::shell
