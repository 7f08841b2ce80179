/*
 * Exposes the file services' listing and lookup functions as commands. Their errors already have
 * the form a command returns, so none is rewrapped here. No state is kept between calls, and each
 * answer depends on the arguments and what the service finds.
 */
#include "commands/listing_commands.h"

#include "services/files/path_resolution.h"

namespace quorex::commands {

Result<files::FolderListing> read_directory(std::string path, std::optional<std::string> active_workspace_root) {
  // The opened listing is itself the answer, so the path and root are moved into it.
  return files::FolderListing::open(std::move(path), std::move(active_workspace_root));
}

Result<files::DirectoryReadResult> read_plugin_directory_cmd(std::string path,
                                                             std::optional<std::string> active_workspace_root) {
  return files::read_plugin_directory(path, active_workspace_root);
}

Result<files::FileEntry> get_path_entry_cmd(std::string path) { return files::get_path_entry(path); }

Result<std::vector<files::FileEntry>> read_directory_recursive_cmd(std::string path) {
  return files::read_directory_recursive(path);
}

Result<std::vector<files::DirectoryIndexEntry>> list_directories_recursive_cmd(std::string path,
                                                                              std::vector<std::string> stop_paths) {
  return files::list_directories_recursive(path, stop_paths);
}

Result<std::string> resolve_explorer_directory_cmd(std::string path) {
  return files::resolve_explorer_directory(path);
}

Result<std::map<std::string, files::PathLinkInfo>> get_paths_link_info_cmd(std::vector<std::string> paths) {
  return files::read_paths_link_info(paths);
}

// Comes from a different service call than get_path_entry_cmd, with its own result type, so a
// change to one command does not carry over to the other.
Result<files::FileStatResult> stat_file_cmd(std::string path) { return files::regular_file_identity(path); }

}  // namespace quorex::commands
