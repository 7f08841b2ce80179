/*
 * Binds small requests about the application itself: window transparency, session backup, the drag
 * icon, system paths and the home folder. All are bound inline, so none has a join failure text,
 * and several take no parameters at all.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/home_commands.h"

namespace quorex::commands::bindings {

void apply_window_transparency_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::apply_window_transparency_cmd, AppHandle, Arg<bool, "enabled">>(std::move(request));
}

void backup_session_state_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::backup_session_state_cmd>(std::move(request));
}

void get_drag_icon_path_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_drag_icon_path_cmd, AppHandle>(std::move(request));
}

void get_state_file_path_cmd(shell::CommandRequest&& request) {
  // The argument is bound as a file name, not a path, and a name that is refused is reported with
  // the text given here.
  inline_cmd<commands::get_state_file_path_cmd, FileNameArg<std::string, "name", "Invalid state file name">>(std::move(request));
}

void get_system_paths_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_system_paths_cmd>(std::move(request));
}

void reveal_quorex_home_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::reveal_quorex_home_cmd, AppHandle>(std::move(request));
}

}  // namespace quorex::commands::bindings
