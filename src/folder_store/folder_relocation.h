#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {

// `new_prefix` when `path` equals `old_prefix`; `new_prefix` + "/" + the rest when `path` lies
// below it; none otherwise. Byte for byte.
std::optional<std::string> rewrite_path_prefix(std::string_view path, std::string_view old_prefix,
                                               std::string_view new_prefix);

// Moves every current folder location at or under `old_path` to the same place under
// `new_path` (which must exist), in one transaction, then rebuilds the Structured root index.
// `now` is milliseconds since the Unix epoch.
ProfileResult<void> relocate_folder_paths(const FolderStore& store, std::string_view old_path,
                                          std::string_view new_path, std::uint64_t now);

}  // namespace quorex::folder_store
