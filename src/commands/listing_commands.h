/*
 * Declares the commands that list directories, walk them recursively and look up paths. They need
 * no shared store or app, only their arguments, and each can answer with an error.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "services/files/directory_listing.h"
#include "services/files/file_entry.h"
#include "services/files/file_stat.h"
#include "services/files/recursive_listing.h"

namespace quorex::commands {

// The workspace root may be absent, and its absence is passed on to the listing.
Result<files::FolderListing> read_directory(std::string path, std::optional<std::string> active_workspace_root);
Result<files::DirectoryReadResult> read_plugin_directory_cmd(std::string path,
                                                             std::optional<std::string> active_workspace_root);
Result<files::FileEntry> get_path_entry_cmd(std::string path);
Result<std::vector<files::FileEntry>> read_directory_recursive_cmd(std::string path);
// stop_paths goes to the walk together with its root; this layer accepts an empty list.
Result<std::vector<files::DirectoryIndexEntry>> list_directories_recursive_cmd(std::string path,
                                                                              std::vector<std::string> stop_paths);
Result<std::string> resolve_explorer_directory_cmd(std::string path);
// One call answers for many paths. The map holds each key once, so a repeated path cannot yield
// two entries under the same key.
Result<std::map<std::string, files::PathLinkInfo>> get_paths_link_info_cmd(std::vector<std::string> paths);
Result<files::FileStatResult> stat_file_cmd(std::string path);

}  // namespace quorex::commands
