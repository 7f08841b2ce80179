/*
 * Binds file search, its cancelling and the discovery of workspaces to their handlers. A search
 * and its cancel are given the same SearchCancelState, and each carries a generation number that
 * relates one to the other.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/search_commands.h"

namespace quorex::commands::bindings {

using SearchCancelParam = State<services::SearchCancelState, "state">;

void search_files_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Search task join error: ", encoded_reply<commands::search_files_cmd, commands::encode_search_files_reply>, SearchCancelParam, FolderStoreState,
               Arg<search::SearchQuery, "query">, Arg<std::uint64_t, "generation">>(std::move(request));
}

// Goes through io_inline_cmd, not blocking_cmd, so a cancel needn't wait for a pool thread that
// running searches may hold.
void search_cancel_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::search_cancel_cmd, SearchCancelParam, Arg<std::uint64_t, "generation">>(std::move(request));
}

void discover_workspaces_under_home_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Workspace discovery task join error: ", commands::discover_workspaces_under_home_cmd, FolderStoreState,
               AppHandle, Arg<std::string, "scanId">>(std::move(request));
}

}  // namespace quorex::commands::bindings
