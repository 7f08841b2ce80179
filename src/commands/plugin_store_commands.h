#pragma once

// The commands of the community plug-in store: plug-in folders and files, the enabled list
// and trust state, staged installs and uninstalls.

#include <functional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "services/plugins/plugin_state_records.h"
#include "shell/app.h"

namespace quorex::commands {

using AppRef = std::reference_wrapper<shell::App>;

Result<std::string> get_plugins_dir_cmd(AppRef app);
Result<std::vector<std::string>> list_installed_plugins_cmd(AppRef app);
Result<std::string> read_plugin_file_cmd(AppRef app, std::string plugin_id, std::string filename);
Result<std::string> read_plugin_manifest_cmd(AppRef app, std::string plugin_id);

// What the plug-in path guard makes of a path a plug-in hands the window: {"path": its canonical
// form, "isDir"}, or the guard's refusal.
Result<JsonText> check_plugin_path_cmd(std::string path);

Result<services::plugins::PluginsState> get_plugins_state_cmd(AppRef app);
Status set_plugin_enabled_cmd(AppRef app, std::string plugin_id, bool enabled);
Result<services::plugins::PluginTrustState> get_plugin_trust_state_cmd(AppRef app);
Status set_plugin_trust_state_cmd(AppRef app, services::plugins::PluginTrustState state);

Status install_plugin_files_cmd(AppRef app, std::string plugin_id, std::vector<services::plugins::PluginFile> files);
Status finalize_plugin_install_cmd(AppRef app, std::string plugin_id);
Status rollback_plugin_install_cmd(AppRef app, std::string plugin_id);
Status prepare_plugin_uninstall_cmd(AppRef app, std::string plugin_id);
Status finalize_plugin_uninstall_cmd(AppRef app, std::string plugin_id);
Status rollback_plugin_uninstall_cmd(AppRef app, std::string plugin_id);
Status uninstall_plugin_cmd(AppRef app, std::string plugin_id);

}  // namespace quorex::commands
