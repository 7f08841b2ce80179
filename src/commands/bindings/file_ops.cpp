/*
 * Binds copy, move, link, delete, flatten and rename requests. Copy, move and symlink run as
 * blocking tasks and share one result encoder, so their replies have the same shape; the others
 * are bound inline. Bindings that move, delete or rename also pass the folder store, while copy,
 * symlink and flatten do not.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/file_ops_commands.h"

namespace quorex::commands::bindings {

void copy_files_cmd(shell::CommandRequest&& request) {
  // The conflict resolution arrives as free text, so its accepted values are decided in the
  // command and not by the binding's type.
  blocking_cmd<"Copy task join error: ", encoded_reply<commands::copy_files_cmd, commands::encode_file_operation_result>, AbsolutePathArg<std::vector<std::string>, "sources">,
               AbsolutePathArg<std::string, "destDir">, Arg<std::string, "conflictResolution">>(std::move(request));
}

void move_files_cmd(shell::CommandRequest&& request) {
  // The folder store comes first in the list, ahead of the request's own arguments, and the
  // parameter order has to stay in step with the command's signature.
  blocking_cmd<"Move task join error: ", encoded_reply<commands::move_files_cmd, commands::encode_file_operation_result>, State<folder_store::FolderStore, "folderStore">,
               AbsolutePathArg<std::vector<std::string>, "sources">, AbsolutePathArg<std::string, "destDir">,
               Arg<std::string, "conflictResolution">>(std::move(request));
}

void symlink_files_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Symlink task join error: ", encoded_reply<commands::symlink_files_cmd, commands::encode_file_operation_result>, AbsolutePathArg<std::vector<std::string>, "sources">,
               AbsolutePathArg<std::string, "destDir">, Arg<std::string, "conflictResolution">>(std::move(request));
}

void delete_file_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::delete_file_cmd, State<folder_store::FolderStore, "folderStore">, AbsolutePathArg<std::string, "path">>(
      std::move(request));
}

void delete_files_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::delete_files_cmd, State<folder_store::FolderStore, "folderStore">,
             AbsolutePathArg<std::vector<std::string>, "paths">>(std::move(request));
}

void flatten_directory_cmd(shell::CommandRequest&& request) {
  inline_cmd<encoded_reply<commands::flatten_directory_cmd, commands::encode_flattened_paths_reply>, AppHandle, AbsolutePathArg<std::string, "path">>(std::move(request));
}

void rename_path_cmd(shell::CommandRequest&& request) {
  // The new name is bound as a file name with its own error text, not as a path, since a rename
  // takes a name where a move takes a destination directory.
  inline_cmd<commands::rename_path_cmd, State<folder_store::FolderStore, "folderStore">, AbsolutePathArg<std::string, "path">,
             FileNameArg<std::string, "newName", "Invalid name">, PluginRelayed>(std::move(request));
}

}  // namespace quorex::commands::bindings
