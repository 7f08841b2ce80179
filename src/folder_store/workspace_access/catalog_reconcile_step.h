#pragma once

#include "core/result.h"
#include "folder_store/workspace_access.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

// One member catalog reconcile on the runtime's connection, checked out under `touched`'s
// generation, and the bundle's commit revision read right after it. The caller holds
// "maintenance", a slot of the global gate and "writer". When the reconcile fails after it
// committed some members, the catalog change is recorded before the failure is answered.
Result<WorkspaceMembersReconciled> run_catalog_reconcile_step(WorkspaceRuntime& runtime,
                                                              const TouchedDescriptor& touched);

}  // namespace quorex::folder_store
