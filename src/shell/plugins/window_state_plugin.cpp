/*
 * Keeps window states in one JSON object keyed by window label and puts a window back from it.
 * Saving and restoring share state_file and read_states, and a bit mask picks which properties are
 * written or applied. A save holds file_mutex from read to write, so two saves can't lose each
 * other's entries; a restore holds it for the read alone. Page commands enter through handle and
 * do their file work inside run_blocking.
 */
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "shell/plugins/atomic_file.h"
#include "shell/plugins/plugin_support.h"
#include "shell/plugins/plugins.h"
#include "shell/startup_context.h"

namespace quorex::shell {

namespace {

constexpr const char* kFileName = ".window-state.json";
constexpr const char* kNotSaved = "quorex-settings";

// Bits are combined with or: 5 means size and maximized. A new bit must also be added to kAll, the
// default when a call names no flags.
enum Flags : unsigned {
  kSize = 1,
  kPosition = 2,
  kMaximized = 4,
  kVisible = 8,
  kDecorations = 16,
  kFullscreen = 32,
  kAll = 63,
};

std::mutex file_mutex;

Result<std::filesystem::path> state_file(const App& app) {
  std::filesystem::path config;
  // An empty or relative value counts as unset, so HOME is tried next; with HOME=/home/a the
  // folder is /home/a/.config.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    config = std::filesystem::path(home) / ".config";
  } else {
    return fail("Failed to find the configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
  }
  return config / app.context().identity.identifier / kFileName;
}

Result<nlohmann::json> read_states(const std::filesystem::path& file) {
  auto text = QX_TRY(read_file_if_exists(file));
  // No file yet means no saved states, while a read error is returned, so a save stops before
  // replacing a file it couldn't read.
  if (!text) return nlohmann::json::object();
  // With exceptions off, bad JSON yields a discarded value, which is_object rejects below.
  auto states = nlohmann::json::parse(*text, nullptr, false);
  // A damaged file only costs the saved states; the next save writes a good one.
  return states.is_object() ? states : nlohmann::json::object();
}

void record_window(WindowHost& windows, const std::string& label, unsigned flags, nlohmann::json& state) {
  const bool maximized = windows.is_maximized(label).value_or(false);
  const bool fullscreen = windows.is_fullscreen(label).value_or(false);
  const double scale = windows.scale_factor(label).value_or(1.0);
  // A maximized or full-screen window keeps the size and place it had before.
  if (!maximized && !fullscreen && scale > 0) {
    if (auto size = windows.inner_size(label); size && (flags & kSize)) {
      // Stored without the display scale: 1600 at scale 2 is saved as 800.
      state["width"] = size->first / scale;
      state["height"] = size->second / scale;
    }
    if (auto position = windows.outer_position(label); position && (flags & kPosition)) {
      state["x"] = position->first / scale;
      state["y"] = position->second / scale;
    }
  }
  if (flags & kMaximized) state["maximized"] = maximized;
  if (flags & kFullscreen) state["fullscreen"] = fullscreen;
  // If visibility can't be queried, the saved value stays as it was, whereas the two above fall
  // back to false.
  if (auto visible = windows.is_visible(label); visible && (flags & kVisible)) state["visible"] = *visible;
}

std::optional<double> number(const nlohmann::json& state, const char* key) {
  auto it = state.find(key);
  // The type check comes before get, which would throw on a string or null; such values read as
  // absent.
  if (it == state.end() || !it->is_number() || !std::isfinite(it->get<double>())) return std::nullopt;
  return it->get<double>();
}

std::optional<bool> flag(const nlohmann::json& state, const char* key) {
  auto it = state.find(key);
  if (it == state.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// Absent values are skipped. The first window call that fails ends the restore, and the steps
// before it stay applied.
Status apply_state(WindowHost& windows, const std::string& label, unsigned flags, const nlohmann::json& state) {
  auto width = number(state, "width"), height = number(state, "height");
  if ((flags & kSize) && width && height && *width > 0 && *height > 0) {
    QX_TRY_VOID(windows.set_size(label, *width, *height));
  }
  auto x = number(state, "x"), y = number(state, "y");
  if ((flags & kPosition) && x && y) QX_TRY_VOID(windows.set_position(label, *x, *y));
  if (auto decorated = flag(state, "decorated"); decorated && (flags & kDecorations)) {
    QX_TRY_VOID(windows.set_decorations(label, *decorated));
  }
  if (auto maximized = flag(state, "maximized"); maximized && (flags & kMaximized)) {
    // The call only toggles, so the current state is compared first: toggling an already maximized
    // window would undo it.
    if (windows.is_maximized(label).value_or(false) != *maximized) QX_TRY_VOID(windows.toggle_maximize(label));
  }
  if (auto fullscreen = flag(state, "fullscreen"); fullscreen && (flags & kFullscreen)) {
    QX_TRY_VOID(windows.set_fullscreen(label, *fullscreen));
  }
  // Hiding a window the start-up shows would leave the user without one.
  if (auto visible = flag(state, "visible"); visible && *visible && (flags & kVisible)) {
    QX_TRY_VOID(windows.show(label));
  }
  return {};
}

Status save_states(App& app, unsigned flags) {
  const auto file = QX_TRY(state_file(app));
  std::scoped_lock lock(file_mutex);
  auto states = QX_TRY(read_states(file));
  for (const auto& label : app.windows().labels()) {
    if (label == kNotSaved) continue;
    // An unknown label gets a null entry that the next line turns into an object. Known entries
    // are updated in place, keeping properties outside the flags, and entries of windows no longer
    // open survive too.
    auto& state = states[label];
    if (!state.is_object()) state = nlohmann::json::object();
    record_window(app.windows(), label, flags, state);
  }
  return write_file_atomically(file, json_text(states, 2) + "\n");
}

Status restore_state(App& app, const std::string& label, unsigned flags) {
  const auto file = QX_TRY(state_file(app));
  nlohmann::json states;
  {
    std::scoped_lock lock(file_mutex);
    states = QX_TRY(read_states(file));
  }
  auto it = states.find(label);
  // A window with no saved entry is left as it is, and that counts as success.
  if (it == states.end() || !it->is_object()) return {};
  return apply_state(app.windows(), label, flags, *it);
}

class WindowStatePlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "window-state"; }

  bool handle(std::string_view command, PluginCall& call) override {
    if (command == "filename") {
      reply_value(call.reply, kFileName);
      return true;
    }
    if (command != "save_window_state" && command != "restore_state") return false;
    auto flags = optional_arg<unsigned>(call, "flags");
    if (!flags) {
      call.reply.error(flags.error());
      return true;
    }
    // The command is reduced to a bool before the job is made, since the text behind its
    // string_view need not outlive this call.
    run_blocking(call, [save = command == "save_window_state", flags = flags->value_or(kAll)](PluginCall& call) {
      if (save) return answer(call.reply, save_states(call.app, flags));
      auto label = optional_arg<std::string>(call, "label");
      if (!label) return call.reply.error(label.error());
      // Without a label, the calling window is the one restored.
      answer(call.reply, restore_state(call.app, label->value_or(call.window_label), flags));
    });
    return true;
  }
};

}  // namespace

Status save_all_window_states(App& app) { return save_states(app, kAll); }

Status restore_window_state(App& app, const std::string& label) { return restore_state(app, label, kAll); }

std::unique_ptr<ShellPlugin> make_window_state_plugin() { return std::make_unique<WindowStatePlugin>(); }

}  // namespace quorex::shell
