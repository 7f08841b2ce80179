#include "folder_store/workspace_access.h"

namespace quorex::folder_store {

// FIXME: the adapter over the real runtime and its catalog reconcile step replaces this.
Result<std::shared_ptr<MaintainedWorkspace>> acquire_maintained_workspace(WorkspaceAccess& access,
                                                                          const std::string& path) {
  QX_TRY(acquire_workspace_runtime(access, path));
  return fail("Not a Quorex Workspace Folder (descriptor not found)");
}

}  // namespace quorex::folder_store
