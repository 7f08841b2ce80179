/*
 * Turns raw drive requests into typed command calls. The two listings take no arguments from the
 * request, carry their own join failure text and pass their result through a named reply encoder,
 * while the eject binding reads one absolute path and runs in the inline io form.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/drive_commands.h"

namespace quorex::commands::bindings {

void get_drives_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Drive listing task join error: ", encoded_reply<commands::get_drives_cmd, commands::encode_drives_reply>>(std::move(request));
}

void get_cloud_locations_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Cloud locations task join error: ", encoded_reply<commands::get_cloud_locations_cmd, commands::encode_cloud_locations_reply>>(std::move(request));
}

void eject_volume_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::eject_volume_cmd, AbsolutePathArg<std::string, "path">>(std::move(request));
}

}  // namespace quorex::commands::bindings
