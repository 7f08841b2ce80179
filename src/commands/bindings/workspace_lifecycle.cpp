// Where a workspace lives: copies, missing workspaces, removal, and storage in the home folder
// or beside its files.

#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/folder_command.h"
#include "commands/workspace_data_commands.h"

namespace quorex::commands::bindings {

void open_workspace_as_copy_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Open workspace as copy task join error: ", commands::open_workspace_as_copy_cmd, FolderStoreState,
               PathArg<std::string, "path">, NowUnixMsOrZero, WorkspaceAccessReady>(std::move(request));
}

void mark_workspace_missing_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Mark Workspace missing task join error: ", commands::mark_workspace_missing_cmd, FolderStoreState,
               Arg<std::string, "workspaceId">, WorkspaceAccessReady>(std::move(request));
}

void locate_missing_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Locate Workspace task join error: ", commands::locate_missing_workspace_cmd, FolderStoreState,
               Arg<std::string, "workspaceId">, PathArg<std::string, "rootPath">, WorkspaceAccessReady>(
      std::move(request));
}

void forget_missing_portable_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Forget missing Workspace task join error: ", commands::forget_missing_portable_workspace_cmd,
               FolderStoreState, Arg<std::string, "workspaceId">, WorkspaceAccessReady>(std::move(request));
}

void remove_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Remove Workspace task join error: ", commands::remove_workspace_cmd, FolderStoreState,
               Arg<std::string, "workspaceId">, WorkspaceAccessReady>(std::move(request));
}

void store_workspace_in_home_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Store in Quorex Home task join error: ", commands::store_workspace_in_home_cmd, FolderStoreState,
               PathArg<std::string, "path">, WorkspaceAccessReady>(std::move(request));
}

void make_workspace_portable_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Make portable task join error: ", commands::make_workspace_portable_cmd, FolderStoreState,
               PathArg<std::string, "path">, WorkspaceAccessReady>(std::move(request));
}

void cleanup_missing_workspaces_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Missing Workspace cleanup task join error: ", commands::cleanup_missing_workspaces_cmd, FolderStoreState,
               WorkspaceAccessReady>(std::move(request));
}

}  // namespace quorex::commands::bindings
