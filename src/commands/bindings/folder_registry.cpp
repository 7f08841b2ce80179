/*
 * Binds three requests about workspaces and folder paths known to the folder store: inspecting a
 * portable workspace, changing its developer hidden state and relocating a path. All are blocking
 * tasks, and the two that change something receive a time parameter.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/folder_registry_commands.h"

namespace quorex::commands::bindings {

void inspect_portable_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Inspect portable workspace task join error: ", encoded_reply<commands::inspect_portable_workspace_cmd, commands::encode_portable_workspace_inspection_reply>,
               FolderStoreState, AbsolutePathArg<std::string, "path">>(std::move(request));
}

void set_workspace_developer_hidden_cmd(shell::CommandRequest&& request) {
  // The workspace is named by id here, not by path, so no absolute path check applies.
  blocking_cmd<"Update hidden Workspace task join error: ", commands::set_workspace_developer_hidden_cmd,
               FolderStoreState, Arg<std::string, "workspaceId">, Arg<bool, "hidden">, Arg<bool, "developerMode">,
               NowUnixMsOrZero>(std::move(request));
}

void relocate_folder_path_cmd(shell::CommandRequest&& request) {
  // Old and new path have the same type, so swapping them would still compile; their order must
  // match the command.
  blocking_cmd<"Folder relocate task failed: ", commands::relocate_folder_path_cmd, FolderStoreAtState,
               AbsolutePathArg<std::string, "oldPath">, AbsolutePathArg<std::string, "newPath">, NowUnixMs>(std::move(request));
}

}  // namespace quorex::commands::bindings
