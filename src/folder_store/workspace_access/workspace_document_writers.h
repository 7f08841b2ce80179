#pragma once

// Writers of a workspace's presentation document: each runs as the workspace's writer and
// records the kind its command names.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/view.h"

namespace quorex::folder_store {

Status save_workspace_schema_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                    WorkspaceChangeKind kind, const workspace::WorkspaceSchema& schema);

Status update_workspace_page_config_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                           WorkspaceChangeKind kind, const workspace::WorkspacePageConfig& page);

// Replaces the first saved view with the view's id in place, or appends it; the view given.
Result<workspace::SavedWorkspaceView> save_workspace_view_writer(WorkspaceAccess& access, const FolderStore& store,
                                                                 std::string_view path, WorkspaceChangeKind kind,
                                                                 workspace::SavedWorkspaceView view);

// Puts the saved views in the order of `view_ids`, which names each view once: views sharing
// an id are matched in their stored order, so none is dropped. "Reorder must include every
// saved view id" and "View with ID '{}' not found" save nothing.
Status reorder_saved_views_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                  WorkspaceChangeKind kind, const std::vector<std::string>& view_ids);

// Removes every saved view with the id; "View with ID '{}' not found" saves nothing.
Status delete_workspace_view_writer(WorkspaceAccess& access, const FolderStore& store, std::string_view path,
                                    WorkspaceChangeKind kind, std::string_view view_id);

}  // namespace quorex::folder_store
