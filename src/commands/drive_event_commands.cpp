/*
 * Refuses with a fixed message; the arguments stay unnamed because nothing here reads them.
 */
#include "commands/drive_event_commands.h"

namespace quorex::commands {

Status debug_emit_drives_changed_cmd(std::reference_wrapper<shell::App>, std::optional<std::string>,
                                     std::optional<std::string>) {
  return fail("debug_emit_drives_changed_cmd is only available in debug builds");
}

}  // namespace quorex::commands
