/*
 * Declares the commands that mount a network share and disconnect one by its mount path.
 */
#pragma once

#include <string>

#include "core/result.h"
#include "services/network_shares/share_request.h"

namespace quorex::commands {

Result<network_shares::NetworkMountResult> mount_network_share_cmd(network_shares::MountNetworkShareRequest req);
Status disconnect_network_share_cmd(std::string mount_path);

}  // namespace quorex::commands
