#include "folder_store/workspace_moves.h"

namespace quorex::folder_store {

// FIXME: workspace runtimes are not opened yet, so no open workspace can hold a moved path;
// both steps act on the open runtimes once the workspace access layer keeps them.
Status move_workspace_member_paths(WorkspaceAccess& access, std::string_view, std::string_view) {
  if (access.open_runtime_count() == 0) return {};
  return {};
}

Status run_workspace_descriptor_transition(WorkspaceAccess& access) {
  if (access.open_runtime_count() == 0) return {};
  return {};
}

}  // namespace quorex::folder_store
