#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "services/network_shares/share_request.h"

namespace quorex::network_shares {

// Where a request points: the lower-cased host, the port, the share path ("media" or
// "media/photos") and its canonical URL.
struct ShareAddress {
  std::string host;
  std::optional<std::uint16_t> port;
  std::string share;
  std::string url;

  friend bool operator==(const ShareAddress&, const ShareAddress&) = default;
};

// Trim white space, "/" at both ends, then "\" becomes "/".
std::string normalise_share_text(std::string_view text);

// A host text split into a lower-cased host and a port; none when a bracketed address has no
// closing bracket (the text is then the host as it stands).
struct HostAndPort {
  std::string host;
  std::optional<std::uint16_t> port;
  bool gave_up = false;
};
HostAndPort split_host_and_port(std::string_view text);

// The server address forms (smb:// or cifs://, UNC, path, plain host), the host and port
// rule and the request's own port: "Server address is required.", "Include the share in
// the server address (e.g. smb://nas.local/media).".
Result<ShareAddress> resolve_share_address(const MountNetworkShareRequest& request);

// The canonical URL of a mounted location's URI ("smb://host:port/share/"), none for
// other schemes and for a URI without a share.
std::optional<std::string> share_url_of_uri(std::string_view uri);

}  // namespace quorex::network_shares
