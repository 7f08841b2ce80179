#pragma once

// Network shares as the desktop's virtual file system mounts them: the current mounts,
// mounting a location with credentials, and unmounting one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

struct NetworkMount {
  std::string uri;         // the mount's root location, such as "smb://nas/media/"
  std::string local_path;  // its folder on the local file system; empty when it has none
};

// A location to mount; every part is escaped into the URI, so no part can add user
// information, a query or a fragment.
struct ShareLocation {
  std::string scheme;  // "smb", "sftp", ...
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;  // "media/photos"
};

// Answers the first password request; a second one means the answer was refused.
struct ShareCredentials {
  std::string username;  // "DOMAIN\user" gives the domain apart
  std::string password;
};

class NetworkShares {
 public:
  virtual ~NetworkShares() = default;
  // The mounts of network locations, in the desktop's order.
  virtual std::vector<NetworkMount> mounts() = 0;
  // The local folder of `location` once mounted (an existing mount counts): "Mount failed
  // for '<uri>': <cause>", "Network shares need gvfs in the user session: <cause>",
  // "Network share has no local folder (gvfs-fuse is not running)" (then unmounted again).
  virtual Result<std::string> mount(const ShareLocation& location, const ShareCredentials& credentials) = 0;
  // Unmounts the mount whose local root is `local_path`, without forcing: "Unmount failed
  // for '<path>': <cause>", "Not a mounted network share '<path>'".
  virtual Status unmount(const std::string& local_path) = 0;
};

// The desktop's virtual file system (GIO with gvfs); each call waits in a main context of
// its own.
NetworkShares& system_network_shares();

// The URI that `mount` asks for.
std::string share_location_uri(const ShareLocation& location);

}  // namespace quorex::platform
