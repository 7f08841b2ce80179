/*
 * Maps window commands from a page to calls on the window host. `run` picks the call by name, and
 * small helpers turn each kind of result into JSON or an error, which `handle` sends as the reply.
 * Some answers are fixed, because the shell has only one possible value for them.
 */
#include <optional>

#include "platform/os_info.h"
#include "shell/close_guard.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"
#include "shell/plugins/window_json.h"

namespace quorex::shell {

namespace {

// Passes an error on unchanged and calls `to_json` only on a value, so the converters need not
// know about failure.
template <class T, class F>
Result<nlohmann::json> mapped(Result<T> value, F&& to_json) {
  if (!value) return fail(value.error());
  return to_json(*value);
}

template <class T>
Result<nlohmann::json> plain(Result<T> value) {
  return mapped(std::move(value), [](const T& v) { return nlohmann::json(v); });
}

// Success of a command without a value is answered with null.
Result<nlohmann::json> done(Status status) {
  if (!status) return fail(status.error());
  return nullptr;
}

// For answers that do not depend on the window's state: the label is still checked, so a wrong one
// fails here as it would in a real query.
Result<nlohmann::json> known(WindowHost& windows, const std::string& label, nlohmann::json answer) {
  if (!windows.exists(label)) return fail("window not found");
  return answer;
}

// A window without a monitor answers null rather than failing.
nlohmann::json monitor_or_null(WindowHost& windows, const std::string& label) {
  auto monitor = windows.current_monitor(label);
  return monitor ? monitor_json(*monitor) : nlohmann::json();
}

// Nothing for a command the plug-in does not have.
std::optional<Result<nlohmann::json>> run(std::string_view command, WindowHost& w, const std::string& label,
                                          const PluginCall& call) {
  if (command == "close") return done(w.close(label));
  if (command == "destroy") return done(w.destroy(label));
  if (command == "set_close_guard") {
    // The argument is read before the host is looked at, so a missing or wrong `value` fails on
    // every host.
    const bool on = QX_TRY(plugin_arg<bool>(call, "value"));
    // The close guard is an extra interface that a host may or may not have. Without it the
    // command still succeeds for an existing window and has no effect.
    if (auto* guarded = dynamic_cast<CloseGuardWindows*>(&w)) return done(guarded->set_close_guard(label, on));
    return known(w, label, nullptr);
  }
  if (command == "minimize") return done(w.minimize(label));
  if (command == "toggle_maximize" || command == "internal_toggle_maximize") return done(w.toggle_maximize(label));
  if (command == "set_fullscreen") return done(w.set_fullscreen(label, QX_TRY(plugin_arg<bool>(call, "value"))));
  // Does nothing but check that the window exists, so a page can call it without harm.
  if (command == "start_dragging") return known(w, label, nullptr);
  if (command == "is_focused") return plain(w.is_focused(label));
  if (command == "is_visible") return plain(w.is_visible(label));
  if (command == "is_maximized") return plain(w.is_maximized(label));
  if (command == "is_minimized") return plain(w.is_minimized(label));
  if (command == "is_fullscreen") return plain(w.is_fullscreen(label));
  // The main window draws its own frame and is never kept on top.
  if (command == "is_decorated" || command == "is_always_on_top") return known(w, label, false);
  if (command == "is_resizable" || command == "is_closable" || command == "is_maximizable" ||
      command == "is_minimizable" || command == "is_enabled") {
    return known(w, label, true);
  }
  if (command == "title") return plain(w.title(label));
  if (command == "scale_factor") return plain(w.scale_factor(label));
  if (command == "inner_size") return mapped(w.inner_size(label), size_json);
  if (command == "outer_size") return mapped(w.outer_size(label), size_json);
  // The host knows the outer position only; the frame is part of the page, so both agree.
  if (command == "inner_position" || command == "outer_position") return mapped(w.outer_position(label), position_json);
  // The host names the window's own monitor only; it stands in for the primary one too.
  if (command == "current_monitor" || command == "primary_monitor") return monitor_or_null(w, label);
  // The list holds at most the window's own monitor, and is empty, not null, when there is none.
  if (command == "available_monitors") {
    auto monitor = monitor_or_null(w, label);
    return monitor.is_null() ? nlohmann::json::array() : nlohmann::json::array({monitor});
  }
  if (command == "get_all_windows") return w.labels();
  if (command == "theme") {
    // Null when the platform gives no theme; the label plays no part, as the theme is the
    // desktop's.
    auto theme = platform::desktop_theme();
    return theme ? nlohmann::json(*theme) : nlohmann::json();
  }
  // A fixed point, not the real cursor position.
  if (command == "cursor_position") return position_json({0, 0});
  if (command == "activity_name" || command == "scene_identifier" || command == "monitor_from_point") return nullptr;
  // Kept apart from an error result: an empty optional means that the command is unknown, while a
  // known command that failed returns a filled one.
  return std::nullopt;
}

class WindowPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "window"; }

  bool handle(std::string_view command, PluginCall& call) override {
    auto result = run(command, call.app.windows(), target_window(call), call);
    // Only an unknown command is declined; a failed one is answered with its error and returns
    // true.
    if (!result) return false;
    answer(call.reply, *result);
    return true;
  }
};

}  // namespace

std::unique_ptr<ShellPlugin> make_window_plugin() { return std::make_unique<WindowPlugin>(); }

}  // namespace quorex::shell
