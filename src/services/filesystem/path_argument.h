#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorex::services {

// Why a path from the interface cannot name a file: "path contains a NUL byte" or
// "path is not absolute"; none for a usable path.
std::optional<std::string> unusable_path_reason(std::string_view path);

}  // namespace quorex::services
