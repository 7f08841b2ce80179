#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "workspace/model/registry.h"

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

// What one member reconcile found: the bundle's commit revision read right after it, and the
// counts of the members it left active, indexed, missing and recovered.
struct WorkspaceMembersReconciled {
  std::uint64_t catalog_revision = 0;
  workspace::ReconcileResult counts;
};

// A Workspace Folder's runtime as the member catalog reconciler reaches it. Every operation
// answers "Workspace runtime {} lock was poisoned" (the lock's name) for a poisoned lock.
class WorkspaceRuntime {
 public:
  virtual ~WorkspaceRuntime() = default;
  // Copies the descriptor under the "state" lock.
  virtual Status snapshot_workspace_descriptor() = 0;
  // Runs `body` holding the named lock ("maintenance" or "writer"); a poisoned lock runs nothing.
  virtual Status with_workspace_runtime_lock(std::string_view name, const std::function<void()>& body) = 0;
  // Stamps the last use; gives the workspace id.
  virtual Result<std::string> touch_workspace_runtime() = 0;
  // Lists the folder and brings the bundle's members in line with it, one commit per change.
  virtual Result<WorkspaceMembersReconciled> reconcile_workspace_members() = 0;
  // Records a catalog change: counters raised, cached snapshot dropped.
  virtual Status record_workspace_catalog_change() = 0;
};

// The runtime of the Workspace Folder at `path`, created on first use.
// FIXME: runtimes come with the workspace access layer; until then no path is a Workspace
// Folder and every call answers "Not a Quorex Workspace Folder (descriptor not found)".
Result<std::shared_ptr<WorkspaceRuntime>> acquire_workspace_runtime(WorkspaceAccess& access, const std::string& path);

}  // namespace quorex::folder_store
