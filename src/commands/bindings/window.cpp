/*
 * Binds opening new and settings windows to their handlers through task_cmd, and the settings
 * navigation look-up through io_inline_cmd.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/window_commands.h"

namespace quorex::commands::bindings {

void create_new_window_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::create_new_window_cmd, AppHandle>(std::move(request));
}

// The category is optional, so the settings window can be asked for without naming a place in it.
void open_settings_window_cmd(shell::CommandRequest&& request) {
  task_cmd<commands::open_settings_window_cmd, AppHandle, Arg<std::optional<std::string>, "initialCategory">>(
      std::move(request));
}

void take_settings_navigation_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::take_settings_navigation_cmd, AppHandle>(std::move(request));
}

}  // namespace quorex::commands::bindings
