/*
 * Binds a debug request to its command, supplying the app handle from the host side and two
 * strings that are optional in type.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/drive_event_commands.h"

namespace quorex::commands::bindings {

void debug_emit_drives_changed_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::debug_emit_drives_changed_cmd, AppHandle, Arg<std::optional<std::string>, "reason">,
                Arg<std::optional<std::string>, "platform">>(std::move(request));
}

}  // namespace quorex::commands::bindings
