#pragma once

// The workspace's active members as files, as the open snapshot holds them.

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "workspace/model/registry.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// The root's text, a separator unless it ends with one, and the stored relative path.
std::string member_path_text(const std::filesystem::path& root, const std::string& relative);

// Every active member, by file name in byte order (stable).
Result<std::vector<WorkspaceFile>> list_workspace_files(sqlite::Database& db, const WorkspaceDescriptor& descriptor);

}  // namespace quorex::workspace
