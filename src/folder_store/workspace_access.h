#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {

// The workspace access service: one runtime per open workspace, keyed by workspace. The
// runtimes and their operations come with the workspace access layer; until then the
// registry stays empty.
class WorkspaceAccess {
 public:
  // Weak, because the service lives in the store's own slot and must not keep the profile
  // alive for the reconciler workers, which notice when the store is gone.
  struct StoreParts {
    std::weak_ptr<ProfileStoreLock> profile;
    std::weak_ptr<StructuredRootIndexLock> structured_root_index;
  };

  explicit WorkspaceAccess(StoreParts parts) : parts_(std::move(parts)) {}

  const StoreParts& store_parts() const { return parts_; }
  std::size_t open_runtime_count() const;

 private:
  StoreParts parts_;
  mutable std::mutex registry_mutex_;
  std::unordered_map<std::string, std::shared_ptr<void>> runtimes_;
};

// Builds the service over the store's parts with an empty registry; it does not fail.
std::shared_ptr<WorkspaceAccess> create_workspace_access(const FolderStore& store);

}  // namespace quorex::folder_store
