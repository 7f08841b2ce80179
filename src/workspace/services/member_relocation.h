#pragma once

#include <filesystem>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// Brings the members up to date after `old_path` became `new_path` on disk: members at or
// under the old path follow it (or are marked missing when it left the workspace), all in one
// transaction; a path that came in from outside is registered.
Status relocate_workspace_members(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                  const std::filesystem::path& old_path, const std::filesystem::path& new_path);

}  // namespace quorex::workspace
