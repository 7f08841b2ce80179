#include "commands/preference_commands.h"

#include <system_error>

#include "core/quorex_home.h"
#include "core/utf8.h"
#include "lib/main_window.h"
#include "platform/opener.h"
#include "services/preferences/config_store.h"

namespace quorex::commands {

Result<JsonText> get_config_cmd() {
  auto config = QX_TRY(preferences::load_app_config());
  return JsonText{QX_TRY(preferences::encode_app_config_reply(config))};
}

Result<std::string> get_config_path_cmd() {
  auto path = QX_TRY(preferences::config_file_path());
  if (!is_valid_utf8(path.native())) return fail("config path is not valid UTF-8");
  return path.native();
}

Status apply_app_config(shell::App& app, const preferences::AppConfig& cfg) {
  QX_TRY_VOID(preferences::save_app_config(cfg));
  lib::apply_window_transparency_to_app_windows(app, cfg.appearance.window_transparency);
  try {
    app.events().emit_all(kPreferencesChangedEvent, "null");
  } catch (...) {
    // The file is saved; a window that missed the event reads it on its next load.
  }
  return {};
}

Status set_config_cmd(std::reference_wrapper<shell::App> app, preferences::AppConfig cfg) {
  return apply_app_config(app, cfg);
}

Status reveal_config_file_cmd(std::reference_wrapper<shell::App>) {
  QX_TRY_VOID(home::ensure_quorex_home_layout());
  const auto path = QX_TRY(preferences::config_file_path());
  std::error_code error;
  if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found) {
    // Only a file that is not there is written: one that exists, loadable or not, is opened as it is.
    auto defaults = QX_TRY(preferences::load_app_config());
    QX_TRY_VOID(preferences::save_app_config(defaults));
  }
  return platform::open_path(path, std::nullopt);
}

}  // namespace quorex::commands
