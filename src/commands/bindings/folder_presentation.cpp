/*
 * Binds requests that read or change how a folder is shown: its header, its saved views and its
 * column layout. All run as blocking tasks with a folder store parameter and an absolute path. The
 * header pair takes the store as FolderStoreAtState, the views and layouts as FolderStoreState,
 * and bindings that change something also take a time parameter.
 */
#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/reply_encoders.h"
#include "commands/folder_command.h"
#include "commands/folder_presentation_commands.h"

namespace quorex::commands::bindings {

void inspect_folder_presentation_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Folder inspection task failed: ", encoded_reply<commands::inspect_folder_presentation_cmd, commands::encode_folder_presentation_inspection_reply>, FolderStoreAtState,
               AbsolutePathArg<std::string, "path">>(std::move(request));
}

void set_folder_header_hidden_cmd(shell::CommandRequest&& request) {
  // The caller sends the revision it expects along with the new value, as an unsigned 64-bit
  // number, so a negative one does not fit the type. The time has no request key and does not come
  // from the caller's arguments.
  blocking_cmd<"Folder commit task failed: ", commands::set_folder_header_hidden_cmd, FolderStoreAtState,
               AbsolutePathArg<std::string, "path">, Arg<std::uint64_t, "expectedRevision">,
               Arg<workspace::FolderHeaderMode, "mode">, Arg<bool, "hidden">, NowUnixMs>(std::move(request));
}

void get_scope_saved_views_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Saved views task join error: ", commands::get_scope_saved_views_cmd, FolderStoreState,
               AbsolutePathArg<std::string, "scopePath">>(std::move(request));
}

void set_scope_saved_views_cmd(shell::CommandRequest&& request) {
  // The views travel as one JSON text held in a string, so the binding does not look inside it and
  // parsing is left to the command. Upsert and the column layout setter pass their JSON the same
  // way.
  blocking_cmd<"Saved views task join error: ", commands::set_scope_saved_views_cmd, FolderStoreState,
               AbsolutePathArg<std::string, "scopePath">, Arg<std::string, "viewsJson">, NowUnixMsOrZero>(std::move(request));
}

void upsert_scope_saved_view_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Saved views task join error: ", commands::upsert_scope_saved_view_cmd, FolderStoreState,
               AbsolutePathArg<std::string, "scopePath">, Arg<std::string, "viewJson">, NowUnixMsOrZero>(std::move(request));
}

void delete_scope_saved_view_cmd(shell::CommandRequest&& request) {
  // A delete needs the scope path as well as the view id, and takes the time just as the other
  // view changes do.
  blocking_cmd<"Saved views task join error: ", commands::delete_scope_saved_view_cmd, FolderStoreState,
               AbsolutePathArg<std::string, "scopePath">, Arg<std::string, "viewId">, NowUnixMsOrZero>(std::move(request));
}

void get_directory_column_layout_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Column layout task join error: ", commands::get_directory_column_layout_cmd, FolderStoreState,
               AbsolutePathArg<std::string, "directoryPath">>(std::move(request));
}

void set_directory_column_layout_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Column layout task join error: ", commands::set_directory_column_layout_cmd, FolderStoreState,
               AbsolutePathArg<std::string, "directoryPath">, Arg<std::string, "columnConfigJson">, NowUnixMsOrZero>(
      std::move(request));
}

}  // namespace quorex::commands::bindings
