/*
 * Binds mounting and disconnecting a network share to their handlers as blocking work, each with
 * its own join-error prefix.
 */
#include "commands/binding.h"
#include "commands/limited_binding.h"
#include "commands/bindings.h"
#include "commands/network_share_commands.h"

namespace quorex::commands::bindings {

void mount_network_share_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Network share mount task join error: ", commands::mount_network_share_cmd,
               Arg<network_shares::MountNetworkShareRequest, "req">>(std::move(request));
}

// Only the disconnect has a limit: past 30'000 it answers with the second text, which is separate
// from the join-error prefix.
void disconnect_network_share_cmd(shell::CommandRequest&& request) {
  limited_blocking_cmd<"Network share disconnect task join error: ", "Network share disconnect timed out.", 30'000,
                       commands::disconnect_network_share_cmd, AbsolutePathArg<std::string, "mountPath">>(std::move(request));
}

}  // namespace quorex::commands::bindings
