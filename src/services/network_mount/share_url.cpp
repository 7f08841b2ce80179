#include "services/network_mount/share_url.h"

#include "core/unicode.h"

namespace quorex::network_mount {

std::string build_smb_share_url(std::string_view host, std::string_view share, std::optional<std::uint16_t> port) {
  std::string url = "smb://" + to_lower_full(trim_unicode_space(host));
  if (port && *port != 445) url += ":" + std::to_string(*port);
  share = trim_unicode_space(share);
  while (share.starts_with('/')) share.remove_prefix(1);
  while (share.ends_with('/')) share.remove_suffix(1);
  url += '/';
  url += share;
  return url;
}

}  // namespace quorex::network_mount
