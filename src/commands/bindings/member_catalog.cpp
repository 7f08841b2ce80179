#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/folder_command.h"
#include "commands/member_catalog_commands.h"

namespace quorex::commands::bindings {

void reconcile_workspace_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Workspace reconcile task join error: ", commands::reconcile_workspace_cmd, FolderStoreState,
               AbsolutePathArg<std::string, "path">, Arg<std::optional<bool>, "allowHashRecovery">, ReconcilerReady>(
      std::move(request));
}

// Only a short edit of the reconciler's queue: answered on the delivering thread.
void queue_workspace_reconcile_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::queue_workspace_reconcile_cmd, FolderStoreState, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
