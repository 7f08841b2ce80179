#pragma once

#include <concepts>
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

template <std::same_as<MountNetworkShareRequest> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("MountNetworkShareRequest", json::required("host", &T::host),
                         json::required("share", &T::share), json::optional("username", &T::username),
                         json::optional("password", &T::password), json::optional("port", &T::port));
}

// The folder that carries a mounted share, and the share's canonical URL.
struct NetworkMountResult {
  std::string mount_path;
  std::string network_target;

  friend bool operator==(const NetworkMountResult&, const NetworkMountResult&) = default;
};

template <std::same_as<NetworkMountResult> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("NetworkMountResult", json::required("mount_path", &T::mount_path),
                         json::required("network_target", &T::network_target));
}

}  // namespace quorex::network_shares
