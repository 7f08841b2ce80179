// Where a workspace lives: copies, missing workspaces, removal, and storage in the home folder
// or beside its files.

#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/folder_command.h"
#include "commands/workspace_data_commands.h"

namespace quorex::commands::bindings {

namespace {

// Turns a location into reply text for encoded_reply. Three commands below share it (locate, store
// in home, make portable), so a change to its form reaches all three.
Result<std::string> workspace_location_reply(workspace::WorkspaceLocation location) {
  return workspace::workspace_location_to_json(location);
}
// Wraps the serializer in a function of the shape encoded_reply is given here: the result by value
// in, a Result with the text out.
Result<std::string> open_as_copy_reply(workspace::OpenWorkspaceAsCopyResult result) {
  return workspace::serialize_open_as_copy_result(result);
}
// Used by the cleanup alone; the result type differs from the location replies, so it needs its
// own encoder.
Result<std::string> missing_workspace_cleanup_reply(workspace::WorkspaceCleanupResult result) {
  return workspace::serialize_missing_workspace_cleanup_result(result);
}

}  // namespace

// NowUnixMsOrZero names no request key, so the time is supplied on this side and a caller can't
// send its own.
void open_workspace_as_copy_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Open workspace as copy task join error: ", encoded_reply<commands::open_workspace_as_copy_cmd, open_as_copy_reply>, FolderStoreState,
               AbsolutePathArg<std::string, "path">, NowUnixMsOrZero, WorkspaceAccessReady>(std::move(request));
}

void mark_workspace_missing_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Mark Workspace missing task join error: ", commands::mark_workspace_missing_cmd, FolderStoreState,
               Arg<std::string, "workspaceId">, WorkspaceAccessReady>(std::move(request));
}

// Pairs the id of a workspace that is already known with the folder where it now lies. The id is a
// plain Arg, and only the folder goes through the absolute-path check.
void locate_missing_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Locate Workspace task join error: ", encoded_reply<commands::locate_missing_workspace_cmd, workspace_location_reply>, FolderStoreState,
               Arg<std::string, "workspaceId">, AbsolutePathArg<std::string, "rootPath">, WorkspaceAccessReady>(
      std::move(request));
}

// Works by id and not by path, as does the removal below: a missing workspace has no folder left
// to point at.
void forget_missing_portable_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Forget missing Workspace task join error: ", commands::forget_missing_portable_workspace_cmd,
               FolderStoreState, Arg<std::string, "workspaceId">, WorkspaceAccessReady>(std::move(request));
}

void remove_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Remove Workspace task join error: ", commands::remove_workspace_cmd, FolderStoreState,
               Arg<std::string, "workspaceId">, WorkspaceAccessReady>(std::move(request));
}

// This and make_workspace_portable_cmd are the two directions of one move. Both take the path of
// the workspace and answer with its location, so a caller can handle their replies alike.
void store_workspace_in_home_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Store in Quorex Home task join error: ", encoded_reply<commands::store_workspace_in_home_cmd, workspace_location_reply>, FolderStoreState,
               AbsolutePathArg<std::string, "path">, WorkspaceAccessReady>(std::move(request));
}

void make_workspace_portable_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Make portable task join error: ", encoded_reply<commands::make_workspace_portable_cmd, workspace_location_reply>, FolderStoreState,
               AbsolutePathArg<std::string, "path">, WorkspaceAccessReady>(std::move(request));
}

// Takes no id or path from the caller, so the handler has to find the missing workspaces from the
// folder store itself.
void cleanup_missing_workspaces_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Missing Workspace cleanup task join error: ", encoded_reply<commands::cleanup_missing_workspaces_cmd, missing_workspace_cleanup_reply>, FolderStoreState,
               WorkspaceAccessReady>(std::move(request));
}

}  // namespace quorex::commands::bindings
