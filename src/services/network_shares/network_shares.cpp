#include "services/network_shares/network_shares.h"

#include "core/unicode.h"
#include "services/network_shares/share_address.h"

namespace quorex::network_shares {

Result<NetworkMountResult> mount_network_share(const MountNetworkShareRequest& request,
                                               platform::NetworkShares& shares) {
  const ShareAddress address = QX_TRY(resolve_share_address(request));
  for (const auto& mount : shares.mounts()) {
    if (!mount.local_path.empty() && share_url_of_uri(mount.uri) == address.url) {
      return NetworkMountResult{mount.local_path, address.url};
    }
  }
  const platform::ShareLocation location{"smb", address.host, address.port, address.share};
  const platform::ShareCredentials credentials{request.username.value_or(""), request.password.value_or("")};
  std::string local_path = QX_TRY(shares.mount(location, credentials));
  return NetworkMountResult{std::move(local_path), address.url};
}

Status disconnect_network_share(const std::string& mount_path, platform::NetworkShares& shares) {
  const std::string trimmed(trim_unicode_space(mount_path));
  if (trimmed.empty()) return fail("Mount path is required.");
  std::string root = trimmed;
  while (root.size() > 1 && root.ends_with('/')) root.pop_back();
  for (const auto& mount : shares.mounts()) {
    if (!mount.local_path.empty() && mount.local_path == root) return shares.unmount(root);
  }
  return fail("Not a mounted network share '" + trimmed + "'");
}

}  // namespace quorex::network_shares
