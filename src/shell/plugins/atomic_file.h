#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex::shell {

// Replaces `path` with `data` so that a reader sees the old file or the new one, never a
// part: a temporary sibling is written and synced, renamed over, then the folder is synced.
// Creates missing parent folders; keeps the permission bits of a file it replaces.
Status write_file_atomically(const std::filesystem::path& path, std::string_view data);

// The whole file, or nothing when it does not exist.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path);

}  // namespace quorex::shell
