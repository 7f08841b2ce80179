#pragma once

// The workspace's file listings: its active members directly in one folder, and what is on disk
// directly in the root with the member ids it has.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/workspace_access.h"
#include "workspace/model/registry.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// The active members whose parent is `folder`, which must be the root or lie beneath it.
Result<std::vector<WorkspaceFile>> list_workspace_files_in_dir(sqlite::Database& db,
                                                               const WorkspaceDescriptor& descriptor,
                                                               const std::filesystem::path& folder);

// The root's entries without dot names, each with its member's id or a fresh one, ordered by
// lower-cased name. An entry gone between the listing and its lstat is left out.
Result<std::vector<FileBrief>> list_workspace_files_brief(sqlite::Database& db, const WorkspaceDescriptor& descriptor);

// The two listings under the workspace's reader access.
Result<std::vector<FileBrief>> workspace_files_brief_reader(folder_store::WorkspaceAccess& access,
                                                            std::string_view path);
Result<std::vector<WorkspaceFile>> workspace_files_for_dir_reader(folder_store::WorkspaceAccess& access,
                                                                  std::string_view path, std::string_view dir_path);

}  // namespace quorex::workspace
