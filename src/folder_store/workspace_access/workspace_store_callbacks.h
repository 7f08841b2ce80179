#pragma once

// The Folder Store's side of the workspace runtimes: resolving a path or a workspace id to its
// descriptor, building the open snapshot, and the two steps that open a runtime's connection.

#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

WorkspaceStoreCallbacks make_workspace_store_callbacks(const FolderStore& store);
WorkspaceConnectionSteps make_workspace_connection_steps(const FolderStore& store);

}  // namespace quorex::folder_store
