#pragma once

// The open snapshot a Workspace Folder's view starts from, answered from its runtime's cache
// after the idle runtimes have been swept.

#include "core/result.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/requests.h"

namespace quorex::folder_store {

// Exactly one of `path` and `workspaceId`, trimmed and not empty, else "Open Workspace
// runtime requires exactly one path or workspaceId"; the sweep runs first in every case.
Result<WorkspaceOpenSnapshot> read_workspace_open_snapshot(WorkspaceAccess& access,
                                                           workspace::WorkspaceOpenSelector selector);

}  // namespace quorex::folder_store
