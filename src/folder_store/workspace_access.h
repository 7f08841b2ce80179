#pragma once

// The workspace access service: runtimes, their frames, and the view of a runtime that the
// member catalog reconciler works through.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {

// What one member reconcile found: the bundle's commit revision read right after it, and the
// counts of the members it left active, indexed, missing and recovered.
struct WorkspaceMembersReconciled {
  std::uint64_t catalog_revision = 0;
  workspace::ReconcileResult counts;
  bool wrote = true;  // false when every member row already held what the disk shows
};

// A Workspace Folder's runtime as the member catalog reconciler reaches it. Every operation
// answers "Workspace runtime {} lock was poisoned" (the lock's name) for a poisoned lock.
class MaintainedWorkspace {
 public:
  virtual ~MaintainedWorkspace() = default;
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

// The runtime of the Workspace Folder at `path`, created on first use, seen by the reconciler.
Result<std::shared_ptr<MaintainedWorkspace>> acquire_maintained_workspace(WorkspaceAccess& access,
                                                                          const std::string& path);

}  // namespace quorex::folder_store
