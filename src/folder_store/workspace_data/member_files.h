#pragma once

// The workspace's active members as files, as the open snapshot holds them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "workspace/computations/relation_target_names.h"
#include "workspace/model/registry.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// The root's text, a separator unless it ends with one, and the stored relative path.
std::string member_path_text(const std::filesystem::path& root, const std::string& relative);

// Every active member, by file name in byte order (stable).
Result<std::vector<WorkspaceFile>> list_workspace_files(sqlite::Database& db, const WorkspaceDescriptor& descriptor);

// The members `member_ids` name as relation targets find them now, added to `names` under
// `workspace_id`; an id that is no active member is left out.
Status read_current_relation_targets(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                     std::string_view workspace_id, const std::vector<std::string>& member_ids,
                                     RelationTargetNames& names);

}  // namespace quorex::workspace
