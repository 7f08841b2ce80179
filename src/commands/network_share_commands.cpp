/*
 * Passes mount and disconnect requests to the share service along with the platform's
 * implementation, so the service gets its system access as an argument; results come back
 * unchanged.
 */
#include "commands/network_share_commands.h"

#include "platform/network_shares.h"
#include "services/network_shares/network_shares.h"

namespace quorex::commands {

Result<network_shares::NetworkMountResult> mount_network_share_cmd(network_shares::MountNetworkShareRequest req) {
  return network_shares::mount_network_share(req, platform::system_network_shares());
}

Status disconnect_network_share_cmd(std::string mount_path) {
  return network_shares::disconnect_network_share(mount_path, platform::system_network_shares());
}

}  // namespace quorex::commands
