#include "commands/binding.h"
#include "commands/bindings.h"
#include "commands/file_rename_commands.h"

namespace quorex::services::file_ops {

// Only the source is a path the core opens: a destination name with a separator or a NUL is one
// of the outcomes the rename reports ("Destination name contains a path separator or null character").
Status check_absolute_paths(const BulkRenamePath& path) { return files::check_absolute_path(path.source); }

}  // namespace quorex::services::file_ops

namespace quorex::commands::bindings {

void validate_bulk_rename_paths_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::validate_bulk_rename_paths_cmd,
             AbsolutePathArg<std::vector<services::file_ops::BulkRenamePath>, "paths">>(std::move(request));
}

void bulk_rename_paths_cmd(shell::CommandRequest&& request) {
  inline_cmd<commands::bulk_rename_paths_cmd, FolderStoreParam,
             AbsolutePathArg<std::vector<services::file_ops::BulkRenamePath>, "paths">>(std::move(request));
}

void get_folder_counts_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Task join error: ", commands::get_folder_counts_cmd, AbsolutePathArg<std::string, "path">,
               Arg<std::optional<std::string>, "scanId">>(std::move(request));
}

void get_folder_stats_cmd(shell::CommandRequest&& request) {
  blocking_cmd<"Task join error: ", commands::get_folder_stats_cmd, AbsolutePathArg<std::string, "path">,
               Arg<std::optional<std::string>, "scanId">>(std::move(request));
}

void cancel_folder_scan_cmd(shell::CommandRequest&& request) {
  io_inline_cmd<commands::cancel_folder_scan_cmd, Arg<std::string, "scanId">>(std::move(request));
}

}  // namespace quorex::commands::bindings
