/*
 * Binds reading, writing and revealing the app configuration to handlers, all through inline_cmd.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/preference_commands.h"

namespace quorex::commands::bindings {

void get_config_cmd(shell::CommandRequest&& request) { inline_cmd<commands::get_config_cmd>(std::move(request)); }

void get_config_path_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::get_config_path_cmd>(std::move(request));
}

void reveal_config_file_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::reveal_config_file_cmd, AppHandle>(std::move(request));
}

// The configuration arrives whole under the key "cfg", not as a list of changes, so a caller
// starts from the values it last read.
void set_config_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::set_config_cmd, AppHandle, Arg<preferences::AppConfig, "cfg">>(std::move(request));
}

}  // namespace quorex::commands::bindings
