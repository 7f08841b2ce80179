/*
 * Binds two capture requests inline. Neither takes parameters, so their commands work from state
 * held outside the request.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/intake_commands.h"

namespace quorex::commands::bindings {

void take_pending_capture_open_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::take_pending_capture_open_cmd>(std::move(request));
}

void register_capture_host_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::register_capture_host_cmd>(std::move(request));
}

}  // namespace quorex::commands::bindings
