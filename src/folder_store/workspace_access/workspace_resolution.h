#pragma once

// From a path or a workspace id to the descriptor of its Workspace Folder.

#include <optional>
#include <string_view>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

// A registered Structured Folder, also one whose folder is gone, else an unregistered folder
// holding a bundle; none for any other folder and for a trash path. A folder whose removed
// Workspace Data was put back from the Trash is bound to it again (and the structured root index
// rebuilt). Takes the Folder Store lock ("Folder Store lock is poisoned"). Failure: "Failed to
// resolve path '<path>': <cause>" and the store's messages.
Result<std::optional<workspace::WorkspaceDescriptor>> resolve_workspace_path(const FolderStore& store,
                                                                             std::string_view path);

// The registered Structured Folder whose Folder ID, as lower-case text, is `workspace_id`,
// resolved by its path; none when no registered folder has that id.
Result<std::optional<workspace::WorkspaceDescriptor>> resolve_workspace_id(const FolderStore& store,
                                                                           std::string_view workspace_id);

}  // namespace quorex::folder_store
