/*
 * Builds the shared access object from a folder store's profile and structured root index, and
 * counts its runtimes under the registry mutex, so the size is never read halfway through a change
 * made under it.
 */
#include "folder_store/workspace_access.h"

namespace quorex::folder_store {

std::size_t WorkspaceAccess::open_runtime_count() const {
  std::scoped_lock lock(registry_mutex_);
  return runtimes_.size();
}

std::shared_ptr<WorkspaceAccess> create_workspace_access(const FolderStore& store) {
  return std::make_shared<WorkspaceAccess>(WorkspaceAccess::StoreParts{store.profile, store.structured_root_index});
}

Result<std::shared_ptr<WorkspaceRuntime>> acquire_workspace_runtime(WorkspaceAccess&, const std::string&) {
  return fail("Not a Quorex Workspace Folder (descriptor not found)");
}

}  // namespace quorex::folder_store
