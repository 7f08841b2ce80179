#pragma once

#include <functional>
#include <string>

#include "commands/binding.h"
#include "core/result.h"
#include "services/preferences/app_config.h"
#include "shell/app.h"

namespace quorex::commands {

inline constexpr const char* kPreferencesChangedEvent = "quorex-preferences-changed";

// config.toml as one JSON object with all fourteen keys; the defaults without a file.
Result<JsonText> get_config_cmd();
// The path of config.toml, whether or not it exists.
Result<std::string> get_config_path_cmd();
Status set_config_cmd(std::reference_wrapper<shell::App> app, preferences::AppConfig cfg);
// Writes the defaults when config.toml is missing, then opens it.
Status reveal_config_file_cmd(std::reference_wrapper<shell::App> app);

// Saves, then applies the window transparency to "main" and "quorex-settings", then tells
// every window with "quorex-preferences-changed" (null payload). A failed save does nothing else.
Status apply_app_config(shell::App& app, const preferences::AppConfig& cfg);

}  // namespace quorex::commands
