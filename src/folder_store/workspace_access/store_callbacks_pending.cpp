/*
 * Answers a workspace's store callbacks and connection steps with fixed results that do not depend
 * on their arguments. Both resolvers succeed with an empty descriptor, while building a snapshot
 * and opening a connection fail with "unavailable".
 */
#include "folder_store/workspace_access/workspace_store_callbacks.h"

namespace quorex::folder_store {

// FIXME: the Folder Store's resolve, snapshot and bundle-check callbacks replace these.
WorkspaceStoreCallbacks make_workspace_store_callbacks(const FolderStore&) {
  // An empty optional inside a successful Result is distinct from a failed lookup, so callers must
  // test both levels.
  return {
      .resolve_workspace_path = [](const std::string&) -> Result<std::optional<WorkspaceDescriptor>> {
        return std::optional<WorkspaceDescriptor>();
      },
      .resolve_workspace_id = [](const std::string&) -> Result<std::optional<WorkspaceDescriptor>> {
        return std::optional<WorkspaceDescriptor>();
      },
      .build_open_snapshot = [](const WorkspaceDescriptor&, const WorkspaceRevisions&,
                                sqlite::Database&) -> Result<WorkspaceOpenSnapshot> { return fail("unavailable"); },
  };
}

WorkspaceConnectionSteps make_workspace_connection_steps(const FolderStore&) {
  return {.open = [](const WorkspaceDescriptor&) -> Result<sqlite::Database> { return fail("unavailable"); },
          .prepare = nullptr};
}

}  // namespace quorex::folder_store
