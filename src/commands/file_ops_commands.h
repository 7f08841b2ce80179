#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "services/file_ops/flatten.h"
#include "services/file_ops/operation_result.h"
#include "shell/app.h"

namespace quorex::commands {

using FolderStoreHandle = std::shared_ptr<folder_store::FolderStore>;
using FileOperations = std::vector<services::file_ops::FileOperation>;

Result<FileOperations> copy_files_cmd(std::vector<std::string> sources, std::string dest_dir,
                                      std::string conflict_resolution);
// Waits for workspace access before anything moves; tells the Folder Store and the open
// workspaces where moved items went.
Result<FileOperations> move_files_cmd(FolderStoreHandle store, std::vector<std::string> sources,
                                      std::string dest_dir, std::string conflict_resolution);
Result<FileOperations> symlink_files_cmd(std::vector<std::string> sources, std::string dest_dir,
                                         std::string conflict_resolution);

Status delete_file_cmd(FolderStoreHandle store, std::string path);
Status delete_files_cmd(FolderStoreHandle store, std::vector<std::string> paths);

// The Folder Store, when the application has one, hears of every move.
Result<std::vector<services::file_ops::FlattenMove>> flatten_directory_cmd(std::reference_wrapper<shell::App> app,
                                                                           std::string path);

// Renames in place, never over an existing item; answers the new path.
// A call relayed for a plug-in names the entry in the folder its guard holds open.
Result<std::string> rename_path_cmd(FolderStoreHandle store, std::string path, std::string new_name,
                                    bool relayed = false);

// The rename and its registry update, without the workspace steps.
Result<std::string> rename_path_with_registry(const folder_store::FolderStore& store, const std::string& path,
                                              const std::string& new_name, bool relayed = false);

}  // namespace quorex::commands
