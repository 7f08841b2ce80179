#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorex::network_mount {

// The one text that names an SMB share everywhere (drives, mount results, bookmarks):
// "smb://", the host trimmed and lower-cased, ":" and the port unless it is absent or 445,
// "/", and the share trimmed of white space and of leading and trailing "/".
std::string build_smb_share_url(std::string_view host, std::string_view share, std::optional<std::uint16_t> port);

}  // namespace quorex::network_mount
