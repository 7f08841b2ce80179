/*
 * Binds small calls about the app, the platform and the author tools to their handlers. The
 * wrapper chosen says where a call runs: io_inline_cmd for short answers, inline_cmd for font,
 * project-root and path look-ups, task_cmd for opening or reloading a window. A handler that
 * starts to read the disk or wait should not stay on io_inline_cmd, where it would hold up other
 * work.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/system_commands.h"

namespace quorex::commands::bindings {

// Both values are strings, so swapping the two keys would still compile and would hand the payload
// over as the id.
void debug_socket_reply_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::debug_socket_reply_cmd, Arg<std::string, "id">, Arg<std::string, "payload">>(
      std::move(request));
}

void get_app_version_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::get_app_version_cmd, AppHandle>(std::move(request));
}

void get_author_project_root_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_author_project_root_cmd>(std::move(request));
}

void get_full_disk_access_status_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::get_full_disk_access_status_cmd>(std::move(request));
}

void get_migration_diagnostics_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::get_migration_diagnostics_cmd>(std::move(request));
}

void get_supported_plugin_api_version_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::get_supported_plugin_api_version_cmd, AppHandle>(std::move(request));
}

void get_system_fonts_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_system_fonts_cmd>(std::move(request));
}

// The commands:: prefix matters here and in the other bindings: inside this namespace a bare greet
// finds this function first, which takes a CommandRequest and not a name.
void greet(shell::CommandRequest&& request) {
  io_inline_cmd<commands::greet, Arg<std::string, "name">>(std::move(request));
}

void has_main_window_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::has_main_window_cmd, AppHandle>(std::move(request));
}

void is_linux_cmd(shell::CommandRequest&& request) { io_inline_cmd<commands::is_linux_cmd>(std::move(request)); }

void is_macos_cmd(shell::CommandRequest&& request) { io_inline_cmd<commands::is_macos_cmd>(std::move(request)); }

void open_author_window_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::open_author_window_cmd, AppHandle>(std::move(request));
}

void reload_main_window_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::reload_main_window_cmd, AppHandle>(std::move(request));
}

// Both paths are relative, each for its own reason: the first is the author root, the second lies
// beneath it. They share one type, so their order is what keeps them apart.
void resolve_author_path_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::resolve_author_path_cmd, RelativePathArg<std::string, "root", RelativeBecause::AuthorRoot>,
             RelativePathArg<std::string, "relative", RelativeBecause::BeneathRoot>>(
      std::move(request));
}

void take_pending_os_open_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::take_pending_os_open_cmd>(std::move(request));
}

}  // namespace quorex::commands::bindings
