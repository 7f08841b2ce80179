/*
 * Declares the commands that inspect a portable workspace, hide one and relocate folder paths.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/portable_inspection.h"

namespace quorex::commands {

Result<folder_store::PortableWorkspaceInspection> inspect_portable_workspace_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string path);
// developer_mode must be true for either value of hidden, and workspace_id must parse as a UUID;
// both are settled before the store is called.
Status set_workspace_developer_hidden_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string workspace_id,
                                          bool hidden, bool developer_mode, std::uint64_t now_ms);
Status relocate_folder_path_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string old_path,
                                std::string new_path, std::uint64_t now_ms);

}  // namespace quorex::commands
