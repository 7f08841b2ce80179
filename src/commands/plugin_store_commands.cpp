/*
 * Exposes the plug-in services as commands, most of them a direct hand-over to one service
 * function that ignores the app argument. Two do work of their own: the path check resolves a path
 * against the protected root and describes the item it holds, and enabling a plug-in first
 * confirms that it is installed. Installs and uninstalls can run in stages, and the caller drives
 * those stages through separate commands.
 */
#include "commands/plugin_store_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/io_error.h"
#include "core/quorex_home.h"
#include "core/utf8.h"
#include "json/writer.h"
#include "services/plugins/plugin_folders.h"
#include "services/plugins/plugin_path_confinement.h"
#include "services/plugins/plugin_install.h"
#include "services/plugins/plugin_rules.h"
#include "services/plugins/plugin_state.h"

namespace quorex::commands {

namespace plugins = services::plugins;

Result<std::string> get_plugins_dir_cmd(AppRef) { return plugins::get_plugins_dir(); }

Result<std::vector<std::string>> list_installed_plugins_cmd(AppRef) { return plugins::list_installed_plugins(); }

Result<std::string> read_plugin_file_cmd(AppRef, std::string plugin_id, std::string filename) {
  return plugins::read_plugin_file(plugin_id, filename);
}

Result<std::string> read_plugin_manifest_cmd(AppRef, std::string plugin_id) {
  return plugins::read_plugin_manifest(plugin_id);
}

// Each step needs the one before: the home folder gives the protected root, the root confines the
// path, and the confined path is then held open. The first step that fails ends the command with
// its own error.
Result<JsonText> check_plugin_path_cmd(std::string path) {
  const auto home = QX_TRY(home::resolve_quorex_home());
  const auto root = QX_TRY(plugins::protected_root(home.string()));
  const auto confined = QX_TRY(plugins::confine_path(path, root, plugins::ResolveMode::Target));
  const auto item = QX_TRY(plugins::hold_confined(confined, root));
  // Asks the held descriptor, not the path, so `isDir` describes the very item that was held even
  // if the name is pointed at something else meanwhile.
  struct stat info {};
  if (::fstat(item.get(), &info) != 0) {
    return fail("Failed to resolve " + path + ": " + io_error_text(errno));
  }
  json::Writer out;
  out.begin_object();
  out.key("path");
  // Linux paths are plain bytes and need not be UTF-8, while JSON text must be, hence the
  // conversion before writing.
  out.string(to_utf8_lossy(confined.path));
  out.key("isDir");
  out.boolean(S_ISDIR(info.st_mode));
  out.end_object();
  return JsonText{std::move(out).take()};
}

Result<plugins::PluginsState> get_plugins_state_cmd(AppRef) { return plugins::load_plugins_state(); }

// Only an installed plug-in is enabled; disabling also clears the id of one that has gone.
Status set_plugin_enabled_cmd(AppRef, std::string plugin_id, bool enabled) {
  if (enabled) {
    // Comes before the listing, so a malformed id gets the id rule's own refusal and not "Plugin
    // not installed".
    QX_TRY_VOID(plugins::validate_plugin_id(plugin_id));
    const auto installed = QX_TRY(plugins::list_installed_plugins());
    // Relies on list_installed_plugins returning ids in ascending order. With "a", "c", "b" a
    // search for "b" would probe "c", then "a", and miss it, refusing an installed plug-in.
    if (!std::binary_search(installed.begin(), installed.end(), plugin_id)) {
      return fail("Plugin not installed: " + plugin_id);
    }
  }
  return plugins::set_plugin_enabled(plugin_id, enabled);
}

Result<plugins::PluginTrustState> get_plugin_trust_state_cmd(AppRef) { return plugins::load_plugin_trust_state(); }

Status set_plugin_trust_state_cmd(AppRef, plugins::PluginTrustState state) {
  return plugins::save_plugin_trust_state(state);
}

// First stage of an install: the caller follows it with the finalize or the rollback command for
// the same id, as neither is called from here.
Status install_plugin_files_cmd(AppRef, std::string plugin_id, std::vector<plugins::PluginFile> files) {
  return plugins::install_plugin_files(plugin_id, files);
}

Status finalize_plugin_install_cmd(AppRef, std::string plugin_id) { return plugins::finalize_plugin_install(plugin_id); }

Status rollback_plugin_install_cmd(AppRef, std::string plugin_id) { return plugins::rollback_plugin_install(plugin_id); }

// Opens a staged uninstall, which the finalize or rollback command below then closes;
// uninstall_plugin_cmd is the single-call way.
Status prepare_plugin_uninstall_cmd(AppRef, std::string plugin_id) {
  return plugins::prepare_plugin_uninstall(plugin_id);
}

Status finalize_plugin_uninstall_cmd(AppRef, std::string plugin_id) {
  return plugins::finalize_plugin_uninstall(plugin_id);
}

Status rollback_plugin_uninstall_cmd(AppRef, std::string plugin_id) {
  return plugins::rollback_plugin_uninstall(plugin_id);
}

Status uninstall_plugin_cmd(AppRef, std::string plugin_id) { return plugins::uninstall_plugin(plugin_id); }

}  // namespace quorex::commands
