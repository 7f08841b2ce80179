/*
 * Passes the capture host commands straight to their module, so results and errors reach the
 * caller as that module gives them.
 */
#include "commands/intake_commands.h"

#include "capture_host/capture_host_registration.h"
#include "capture_host/pending_capture_open.h"

namespace quorex::commands {

Result<std::optional<capture_host::OpenPayload>> take_pending_capture_open_cmd() {
  return capture_host::take_pending_capture_open();
}

Status register_capture_host_cmd() { return capture_host::register_capture_host(); }

}  // namespace quorex::commands
