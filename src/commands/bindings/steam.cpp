#include "commands/binding.h"
#include "commands/limited_binding.h"
#include "commands/bindings.h"
#include "commands/steam_commands.h"

namespace quorex::commands::bindings {

// A path the system cannot use is no folder, so `installPath` is a plain string here.
void get_steam_game_preview_cmd(shell::CommandRequest&& request) {
  limited_blocking_cmd<"Steam preview task join error: ",
                       "Steam preview timed out (slow disk or first-time appinfo.vdf parse).", 20'000,
                       commands::get_steam_game_preview_cmd, Arg<std::string, "installPath">>(std::move(request));
}

}  // namespace quorex::commands::bindings
