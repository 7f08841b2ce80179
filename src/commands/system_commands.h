#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"

namespace quorex::commands {

Result<std::string> greet(std::string name);
// Sorted by their full lower-case form, byte for byte; equal keys keep the system's order.
Result<std::vector<std::string>> get_system_fonts_cmd();
std::vector<std::string> sort_font_families(std::vector<std::string> names);
Result<bool> is_linux_cmd();
Result<bool> is_macos_cmd();

Result<JsonText> get_full_disk_access_status_cmd();
Result<JsonText> get_migration_diagnostics_cmd();
Result<std::string> get_app_version_cmd(std::reference_wrapper<shell::App> app);
Result<bool> has_main_window_cmd(std::reference_wrapper<shell::App> app);
Result<std::string> get_supported_plugin_api_version_cmd(std::reference_wrapper<shell::App> app);
Status debug_socket_reply_cmd(std::string id, std::string payload);

Result<std::vector<std::string>> take_pending_os_open_cmd();

// Content authoring: development builds (QUOREX_DEVELOPMENT) run these; release builds refuse them
// and has_main_window_cmd answers false.
Result<std::string> get_author_project_root_cmd();
Result<std::string> resolve_author_path_cmd(std::string root, std::string relative);
Status reload_main_window_cmd(std::reference_wrapper<shell::App> app);
Status open_author_window_cmd(std::reference_wrapper<shell::App> app);

}  // namespace quorex::commands
