/*
 * Binds the calls that list, read, install, trust and uninstall plugins to their handlers. Nearly
 * all go through inline_cmd and find their files through the app handle; the path check alone is
 * blocking work and takes no handle. Install and uninstall are split into several calls, and the
 * plugin id is what ties the steps of one run together.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/plugin_store_commands.h"

namespace quorex::commands::bindings {

namespace {
using PluginId = Arg<std::string, "pluginId">;
}  // namespace

void get_plugins_dir_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_plugins_dir_cmd, AppHandle>(std::move(request));
}

void list_installed_plugins_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::list_installed_plugins_cmd, AppHandle>(std::move(request));
}

// The file name is declared as a relative path with its reason as a template argument, so a path
// that isn't absolute is accepted here on purpose.
void read_plugin_file_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::read_plugin_file_cmd, AppHandle, PluginId, RelativePathArg<std::string, "filename", RelativeBecause::PluginAsset>>(std::move(request));
}

void read_plugin_manifest_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::read_plugin_manifest_cmd, AppHandle, PluginId>(std::move(request));
}

void check_plugin_path_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Plugin path check task join error: ", commands::check_plugin_path_cmd, RelativePathArg<std::string, "path", RelativeBecause::AnsweredByCheck>>(
      std::move(request));
}

void get_plugins_state_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_plugins_state_cmd, commands::encode_plugins_state_reply>, AppHandle>(std::move(request));
}

void set_plugin_enabled_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_plugin_enabled_cmd, AppHandle, PluginId, Arg<bool, "enabled">>(std::move(request));
}

// The reply is written by its own encoder, while the setter below reads the same state through
// Arg. A field added to one side has to be added to the other, or a state that is read and sent
// back loses it.
void get_plugin_trust_state_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::get_plugin_trust_state_cmd, commands::encode_plugin_trust_state_reply>, AppHandle>(std::move(request));
}

// Takes the state as one value with no plugin id, so a caller that changes the trust of one plugin
// still sends a complete state.
void set_plugin_trust_state_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_plugin_trust_state_cmd, AppHandle, Arg<services::plugins::PluginTrustState, "state">>(
      std::move(request));
}

// First step of an install. The finalize and rollback calls below receive just the plugin id, so
// whatever they need to know about these files has to be found from that id.
void install_plugin_files_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::install_plugin_files_cmd, AppHandle, PluginId,
             Arg<std::vector<services::plugins::PluginFile>, "files">>(std::move(request));
}

void finalize_plugin_install_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::finalize_plugin_install_cmd, AppHandle, PluginId>(std::move(request));
}

void rollback_plugin_install_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::rollback_plugin_install_cmd, AppHandle, PluginId>(std::move(request));
}

void prepare_plugin_uninstall_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::prepare_plugin_uninstall_cmd, AppHandle, PluginId>(std::move(request));
}

void finalize_plugin_uninstall_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::finalize_plugin_uninstall_cmd, AppHandle, PluginId>(std::move(request));
}

void rollback_plugin_uninstall_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::rollback_plugin_uninstall_cmd, AppHandle, PluginId>(std::move(request));
}

void uninstall_plugin_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::uninstall_plugin_cmd, AppHandle, PluginId>(std::move(request));
}

}  // namespace quorex::commands::bindings
