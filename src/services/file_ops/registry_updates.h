#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"

namespace quorex::services::file_ops {

// Milliseconds since the Unix epoch; 0 for a clock before it.
std::uint64_t now_unix_ms();

// Each path in its canonical form, or as given when that cannot be resolved; same order.
std::vector<std::string> trash_target_paths(const std::vector<std::string>& paths);

// Forgets every Structured Folder whose root is one of the deleted paths or lies below one
// (component by component). A failed forget is passed over. Answers how many were forgotten.
Result<std::size_t> forget_deleted_paths(const folder_store::FolderStore& store,
                                         const std::vector<std::string>& deleted);

// Tells the Folder Store that `old_path` now lives at `new_path`.
Status update_folder_store_paths(const folder_store::FolderStore& store, std::string_view old_path,
                                 std::string_view new_path);

// Trash, then forget what lay inside.
Status delete_file(const folder_store::FolderStore& store, const std::string& path);
Status delete_files(const folder_store::FolderStore& store, const std::vector<std::string>& paths);

}  // namespace quorex::services::file_ops
