#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/debug_commands.h"

namespace quorex::commands::bindings {

void get_debug_info_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Debug info task join error: ", commands::get_debug_info_cmd, AppHandle,
               State<folder_store::FolderStore, "folderStore">>(std::move(request));
}

}  // namespace quorex::commands::bindings
