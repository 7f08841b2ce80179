/*
 * Binds listing, upserting, renaming and deleting of network bookmarks as blocking tasks on the
 * folder store. Failure texts name the operation, and the listing alone goes through a reply
 * encoder.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/network_bookmark_commands.h"

namespace quorex::commands::bindings {

void list_network_bookmarks_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Network bookmarks task join error: ", encoded_reply<commands::list_network_bookmarks_cmd, commands::encode_network_bookmarks_reply>, FolderStoreState>(
      std::move(request));
}

void upsert_network_bookmark_cmd(shell::CommandRequest&& request) {
  // The bookmark arrives as one typed object under the key "req", while rename and delete read
  // their fields separately.
  blocking_cmd<"Network bookmark upsert task join error: ", commands::upsert_network_bookmark_cmd,
               FolderStoreState, Arg<UpsertNetworkBookmarkRequest, "req">, NowUnixMsOrZero>(std::move(request));
}

void rename_network_bookmark_cmd(shell::CommandRequest&& request) {
  // Id and label are both strings, so exchanging them would still compile; their order must follow
  // the command.
  blocking_cmd<"Network bookmark rename task join error: ", commands::rename_network_bookmark_cmd,
               FolderStoreState, Arg<std::string, "id">, Arg<std::string, "label">, NowUnixMsOrZero>(
      std::move(request));
}

void delete_network_bookmark_cmd(shell::CommandRequest&& request) {
  // Takes no time parameter, unlike the upsert and the rename.
  blocking_cmd<"Network bookmark delete task join error: ", commands::delete_network_bookmark_cmd,
               FolderStoreState, Arg<std::string, "id">>(std::move(request));
}

}  // namespace quorex::commands::bindings
