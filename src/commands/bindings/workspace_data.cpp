#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/folder_command.h"
#include "commands/workspace_data_commands.h"

namespace quorex::commands::bindings {

void get_workspace_cells_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Exact Workspace cells task join error: ", commands::get_workspace_cells_cmd,
               Arg<workspace::WorkspaceCellRequest, "request">, WorkspaceAccessReady>(std::move(request));
}

void get_file_note_autosave_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Read file note task join error: ", commands::get_file_note_autosave_cmd,
               PathArg<std::string, "workspacePath">, PathArg<std::string, "filePath">, WorkspaceAccessReady>(
      std::move(request));
}

void autosave_file_note_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Autosave file note task join error: ", commands::autosave_file_note_cmd,
               PathArg<std::string, "workspacePath">, PathArg<std::string, "filePath">, Arg<std::string, "content">,
               Arg<std::string, "expectedRevision">, Arg<bool, "force">, WorkspaceAccessReady>(std::move(request));
}

void get_workspace_open_snapshot_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Workspace open snapshot task join error: ", commands::get_workspace_open_snapshot_cmd,
               PathArg<workspace::WorkspaceOpenSelector, "selector">, WorkspaceAccessReady>(std::move(request));
}

}  // namespace quorex::commands::bindings
