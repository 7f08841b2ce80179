/*
 * Binds listing, upserting and retiring of global tags as blocking tasks on the folder store. The
 * two changes take the current time from the binding; the listing does not.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/folder_command.h"
#include "commands/global_tag_commands.h"

namespace quorex::commands::bindings {

void list_global_tags_cmd(shell::CommandRequest&& request) {
  // The flag is optional, so the command has to tell an absent includeRetired from false or treat
  // them alike.
  blocking_cmd<"List global tags task join error: ", commands::list_global_tags_cmd, FolderStoreState,
               Arg<std::optional<bool>, "includeRetired">>(std::move(request));
}

void upsert_global_tag_cmd(shell::CommandRequest&& request) {
  // The tag's fields arrive as one typed object under the key "request", not as separate
  // arguments.
  blocking_cmd<"Upsert global tag task join error: ", commands::upsert_global_tag_cmd, FolderStoreState,
               Arg<workspace::GlobalTagUpsertRequest, "request">, NowUnixMs>(std::move(request));
}

void retire_global_tag_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Retire global tag task join error: ", commands::retire_global_tag_cmd, FolderStoreState,
               Arg<std::string, "tagId">, NowUnixMs>(std::move(request));
}

}  // namespace quorex::commands::bindings
