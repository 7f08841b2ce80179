#pragma once

// Mounting and disconnecting network shares; the mounts themselves are the platform's.

#include <string>

#include "core/result.h"
#include "platform/network_shares.h"
#include "services/network_shares/share_request.h"

namespace quorex::network_shares {

// Resolves the address, answers a current mount of the same share, else mounts it.
// Nothing is mounted when the address is refused.
Result<NetworkMountResult> mount_network_share(const MountNetworkShareRequest& request,
                                               platform::NetworkShares& shares);

// `mount_path` must be the local root of a network mount: "Mount path is required.",
// "Not a mounted network share '<path>'".
Status disconnect_network_share(const std::string& mount_path, platform::NetworkShares& shares);

}  // namespace quorex::network_shares
