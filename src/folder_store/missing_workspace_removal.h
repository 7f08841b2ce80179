#pragma once

// The cleanup of missing Workspaces removes a Workspace Folder by its Folder ID, since its folder
// may be gone, and moves the bundle to the Trash instead of deleting it: a drive that is not
// mounted looks missing too.

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "core/uuid.h"
#include "folder_store/transitions/folder_transition.h"

namespace quorex::folder_store {

class WorkspaceAccess;

// The "remove-workspace-data" transition of the folder with the Folder ID, its payload marked
// "trash", the bundle moved to the Trash once the switch committed. The caller holds the Folder
// Store lock.
ProfileResult<FolderTransitionOutcome> remove_missing_workspace_data(ProfileStore& profile, const Uuid& folder_id,
                                                                     std::uint64_t now);

// The same under the Folder Store lock, then the root index rebuilt.
ProfileResult<FolderTransitionOutcome> trash_missing_workspace(const FolderStore& store, const Uuid& folder_id,
                                                               std::uint64_t now);

// The same for a workspace id, at the current time; the store's message on failure.
Status trash_missing_workspace_data(const FolderStore& store, std::string_view workspace_id);

// The same inside the removal frame of the workspace's runtime.
Status remove_missing_workspace_transition(WorkspaceAccess& access, std::string_view workspace_id,
                                           const FolderStore& store);

}  // namespace quorex::folder_store
