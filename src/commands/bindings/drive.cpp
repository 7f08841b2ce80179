#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/drive_commands.h"

namespace quorex::commands::bindings {

void get_drives_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Drive listing task join error: ", commands::get_drives_cmd>(std::move(request));
}

void get_cloud_locations_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Cloud locations task join error: ", commands::get_cloud_locations_cmd>(std::move(request));
}

void eject_volume_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::eject_volume_cmd, PathArg<std::string, "path">>(std::move(request));
}

}  // namespace quorex::commands::bindings
