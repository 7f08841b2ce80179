#pragma once

// The Folder Store operations behind the workspace lifecycle transitions. Each resolves the
// workspace through the access's store callbacks and answers the store's own message text.

#include <string>
#include <string_view>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

// The bundle goes to the trash and the registration ends.
Status remove_workspace_data(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                             std::string_view workspace_id);

Status forget_missing_portable_workspace(const FolderStore& store, std::string_view workspace_id);

// Moves a missing local workspace's registration to `new_root`; answers its new descriptor.
Result<WorkspaceDescriptor> locate_missing_workspace(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                                                     std::string_view workspace_id, const std::string& new_root);

// Forgets the registration once its root is gone; the bundle stays on disk.
Status mark_workspace_missing(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                              std::string_view workspace_id);

// Moves the bundle into the folder (portable) or the home folder (local); the new descriptor.
Result<WorkspaceDescriptor> convert_workspace_storage(const FolderStore& store, const WorkspaceStoreCallbacks& resolve,
                                                      const std::string& root_path, bool to_portable);

}  // namespace quorex::folder_store
