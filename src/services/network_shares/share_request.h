#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace quorex::network_shares {

// The argument `req` of a mount. Texts are kept byte for byte; the password is handed to
// the connection alone and never written anywhere.
struct MountNetworkShareRequest {
  std::string host;
  std::string share;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::uint16_t> port;
};

inline auto json_description(json::Tag<MountNetworkShareRequest>) {
  return json::record<MountNetworkShareRequest>(
      "MountNetworkShareRequest", json::required("host", &MountNetworkShareRequest::host),
      json::required("share", &MountNetworkShareRequest::share),
      json::optional("username", &MountNetworkShareRequest::username),
      json::optional("password", &MountNetworkShareRequest::password),
      json::optional("port", &MountNetworkShareRequest::port));
}

// The folder that carries a mounted share, and the share's canonical URL.
struct NetworkMountResult {
  std::string mount_path;
  std::string network_target;

  friend bool operator==(const NetworkMountResult&, const NetworkMountResult&) = default;
};

inline auto json_description(json::Tag<NetworkMountResult>) {
  return json::record<NetworkMountResult>("NetworkMountResult",
                                          json::required("mount_path", &NetworkMountResult::mount_path),
                                          json::required("network_target", &NetworkMountResult::network_target));
}

}  // namespace quorex::network_shares
