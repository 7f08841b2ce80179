/*
 * Creates main windows and keeps a single settings window under a fixed label. Opening settings
 * either builds that window hidden, places it, applies transparency and then shows it, or focuses
 * the open one and sends it the category. A sent category also waits in mutex-guarded app state
 * until the page takes it. A timer can destroy a settings window whose page holds no event
 * connection once the grace has passed.
 */
#include "commands/window_commands.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/steady_timer.hpp>

#include "core/unicode.h"
#include "core/uuid.h"
#include "json/write.h"
#include "lib/main_window.h"
#include "services/net/web_url.h"
#include "services/preferences/config_store.h"
#include "shell/app.h"
#include "shell/events.h"

namespace quorex::commands {

namespace {

constexpr const char* kSettingsLabel = "quorex-settings";
constexpr const char* kAuthorLabel = "quorex-author";
constexpr double kSettingsWidth = 1120;
constexpr double kSettingsHeight = 900;

// Any label other than the two fixed ones counts as a main window; the first in the host's order
// is taken, whether or not it has the focus.
std::optional<std::string> find_reference_main_window(shell::WindowHost& windows) {
  for (auto& label : windows.labels()) {
    if (label != kSettingsLabel && label != kAuthorLabel) return label;
  }
  return std::nullopt;
}

// The category last sent to an open settings window: a page whose event connection was not
// open yet when it was sent reads it once it listens.
struct SettingsNavigation {
  std::mutex mutex;
  std::optional<std::string> pending;
};

SettingsNavigation& settings_navigation(shell::App& app) {
  if (auto state = app.state<SettingsNavigation>()) return *state;
  (void)app.manage(std::make_shared<SettingsNavigation>());  // a concurrent first call may have won
  // Reads the state back rather than returning the object just made, which the app may not have
  // kept.
  return *app.state<SettingsNavigation>();
}

void keep_settings_navigation(shell::App& app, std::optional<std::string> category) {
  auto& navigation = settings_navigation(app);
  std::scoped_lock lock(navigation.mutex);
  navigation.pending = std::move(category);
}

Status emit_settings_navigate(shell::App& app, const std::string& category) {
  auto quoted = json::to_json(category);
  if (!quoted) return fail(quoted.error());
  // Stored before the event goes out, so a page that starts listening between the two steps still
  // finds it. Quoting comes earlier still: a category that cannot be written as JSON leaves the
  // pending one untouched.
  keep_settings_navigation(app, category);
  app.events().emit_all("quorex-settings-navigate", "{\"category\":" + *quoted + "}");
  return {};
}

}  // namespace

Result<std::string> create_new_window_cmd(std::reference_wrapper<shell::App> app) {
  auto& windows = app.get().windows();
  shell::WindowOptions options;
  options.label = "window-" + Uuid::random_v4().to_string();
  options.url = "/";
  options.title = "Quorex";
  options.width = 1600;
  options.height = 1200;
  options.center = true;
  options.visible = true;
  options.decorations = false;
  QX_TRY_VOID(windows.create(options));
  lib::fit_main_window_to_monitor(windows, options.label);
  return options.label;
}

void position_settings_window(shell::WindowOptions& options, shell::WindowHost& windows,
                              const std::optional<std::string>& reference) {
  // The fallback is set first, with x and y cleared, so that an early return leaves no old
  // coordinates behind.
  options.center = true;
  options.x.reset();
  options.y.reset();
  if (!reference) return;
  auto scale = windows.scale_factor(*reference);
  auto position = windows.outer_position(*reference);
  auto size = windows.outer_size(*reference);
  if (!scale || !position || !size || !std::isfinite(*scale) || *scale <= 0) return;
  const double s = *scale;
  // Dividing by the scale gives logical pixels. With scale 2, position (200, 100) and size 3200 by
  // 2400, x is (1600 - 1120) * 0.5 + 100 = 340 and y is (1200 - 900) * 0.5 + 50 = 200.
  options.x = (size->first / s - kSettingsWidth) * 0.5 + position->first / s;
  options.y = (size->second / s - kSettingsHeight) * 0.5 + position->second / s;
  options.center = false;
}

namespace {

// After `grace`, closes the settings window when its page still holds no event connection.
void close_settings_later(shell::EventHub& hub, shell::App& app, std::chrono::milliseconds grace) {
  auto timer = std::make_shared<boost::asio::steady_timer>(app.io(), grace);
  // The handler holds the timer, as destroying its last owner would cancel the wait. `hub` and
  // `app` are held by reference and must outlive it.
  timer->async_wait([timer, &hub, &app](const boost::system::error_code& error) {
    // Asked when the timer fires, so a page that reconnected within the grace keeps its window.
    if (error || hub.has_channel(kSettingsLabel)) return;
    if (app.windows().exists(kSettingsLabel)) (void)app.windows().destroy(kSettingsLabel);
  });
}

}  // namespace

void close_settings_without_channel(shell::EventHub& hub, shell::App& app, std::chrono::milliseconds grace) {
  hub.on_window_channel_closed([&hub, &app, grace](const std::string& label) {
    if (label == kSettingsLabel) close_settings_later(hub, app, grace);
  });
}

void watch_new_settings_window(shell::EventHub& hub, shell::App& app, const std::string& label,
                               std::chrono::milliseconds grace) {
  if (label == kSettingsLabel) close_settings_later(hub, app, grace);
}

Status open_settings_window_cmd(std::reference_wrapper<shell::App> app_ref, std::optional<std::string> initial_category) {
  auto& app = app_ref.get();
  auto& windows = app.windows();
  std::string category;
  // A category of nothing but spaces becomes empty and counts as none.
  if (initial_category) category = std::string(trim_unicode_space(*initial_category));

  if (windows.exists(kSettingsLabel)) {
    if (auto focused = windows.focus(kSettingsLabel); !focused) {
      return fail("Failed to focus settings window: " + focused.error());
    }
    if (!category.empty()) {
      if (auto sent = emit_settings_navigate(app, category); !sent) {
        return fail("Failed to emit settings navigation: " + sent.error());
      }
    }
    return {};
  }

  // A new page learns its category from its address.
  keep_settings_navigation(app, std::nullopt);
  shell::WindowOptions options;
  options.label = kSettingsLabel;
  // Percent-encoded, so a "#" or "&" in it does not cut it short.
  options.url = category.empty() ? "/settings" : "/settings?category=" + net::percent_encode_component(category);
  options.title = "Quorex Settings";
  options.width = kSettingsWidth;
  options.height = kSettingsHeight;
  options.resizable = true;
  options.decorations = false;
  options.visible = false;
  options.transparent = true;
  position_settings_window(options, windows, find_reference_main_window(windows));
  if (auto built = windows.create(options); !built) return fail("Failed to open settings window: " + built.error());

  auto config = preferences::load_app_config();
  // Applied while the window is still hidden; a config that fails to load counts as transparency
  // on.
  lib::apply_window_transparency(windows, kSettingsLabel, config ? config->appearance.window_transparency : true);
  if (auto shown = windows.show(kSettingsLabel); !shown) return fail("Failed to show settings window: " + shown.error());
  return {};
}

Result<std::optional<std::string>> take_settings_navigation_cmd(std::reference_wrapper<shell::App> app) {
  auto& navigation = settings_navigation(app.get());
  std::scoped_lock lock(navigation.mutex);
  // Reading empties the slot under the lock, so two calls cannot both get the same category.
  return std::exchange(navigation.pending, std::nullopt);
}

}  // namespace quorex::commands
