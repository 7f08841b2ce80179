/*
 * Declares the bulk rename commands, which check or carry out a list of source and destination
 * pairs, and the folder scans, which can be given an id to be cancelled by.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "folder_store/folder_store.h"
#include "services/file_ops/bulk_rename.h"
#include "services/folder_scan/folder_stats.h"

namespace quorex::commands {

using FolderStoreParam = State<folder_store::FolderStore, "folderStore">;

// Both answer a BulkRenameBackendOutcome; a refused or failed rename is an outcome, not an error.
Result<JsonText> validate_bulk_rename_paths_cmd(std::vector<services::file_ops::BulkRenamePath> paths);
// The store is needed to carry renamed folders into the registry and committed renames into the
// workspaces.
Result<JsonText> bulk_rename_paths_cmd(std::shared_ptr<folder_store::FolderStore> folder_store,
                                       std::vector<services::file_ops::BulkRenamePath> paths);

Result<folder_scan::FolderCounts> get_folder_counts_cmd(std::string path, std::optional<std::string> scan_id);
Result<folder_scan::FolderStats> get_folder_stats_cmd(std::string path, std::optional<std::string> scan_id);
// Takes the id given to a scan above.
Status cancel_folder_scan_cmd(std::string scan_id);

}  // namespace quorex::commands
