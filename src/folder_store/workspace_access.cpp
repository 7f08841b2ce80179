#include "folder_store/workspace_access.h"

namespace quorex::folder_store {

std::size_t WorkspaceAccess::open_runtime_count() const {
  std::scoped_lock lock(registry_mutex_);
  return runtimes_.size();
}

std::shared_ptr<WorkspaceAccess> create_workspace_access(const FolderStore& store) {
  return std::make_shared<WorkspaceAccess>(WorkspaceAccess::StoreParts{store.profile, store.structured_root_index});
}

}  // namespace quorex::folder_store
