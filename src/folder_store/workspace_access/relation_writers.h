#pragma once

// Relation links of one file and property, and the back-links a two-way Relation keeps in its
// counterpart Workspace Folder. A two-way change writes the counterpart first and this side
// second, each under its own writer lock (never both at once); when this side fails the
// counterpart is repaired by the reverse sync.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/property.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

// --- bodies

// Replaces every relation row of the file's member and the property by `targets`, in order,
// registering the file first. Refuses Formula and Rollup properties.
Result<workspace::WorkspaceMutationResult> set_member_relations(sqlite::Database& db,
                                                                const WorkspaceDescriptor& descriptor,
                                                                std::string_view file_path, std::string_view file_name,
                                                                std::string_view property_id,
                                                                const std::vector<workspace::RelationTarget>& targets);

// Gives each member that is a target in exactly one of the two lists its back-link to `source`
// (member among `new_targets`) or takes it away (among `old_targets`), one commit per member,
// those only in the old list first. A failure stops the loop; members done before it stay.
Result<std::vector<workspace::WorkspaceMutationResult>> sync_reciprocal_relations(
    sqlite::Database& db, const WorkspaceDescriptor& descriptor, std::string_view counterpart_property_id,
    const workspace::RelationTarget& source, const std::vector<workspace::RelationTarget>& old_targets,
    const std::vector<workspace::RelationTarget>& new_targets);

// --- writers

Result<workspace::WorkspaceMutationResult> set_file_relations_writer(
    WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, std::string_view file_path,
    std::string_view file_name, std::string_view property_id, const std::vector<workspace::RelationTarget>& targets);

// Sync with (old, new).
Result<std::vector<workspace::WorkspaceMutationResult>> apply_reciprocal_relations_writer(
    WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, std::string_view counterpart_property_id,
    const workspace::RelationTarget& source, const std::vector<workspace::RelationTarget>& old_targets,
    const std::vector<workspace::RelationTarget>& new_targets);

// Undoes an apply given the same inputs: syncs with (new, old), so the back-links the apply
// added go and those it took away come back.
Status repair_reciprocal_relations_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                          std::string_view counterpart_property_id,
                                          const workspace::RelationTarget& source,
                                          const std::vector<workspace::RelationTarget>& old_targets,
                                          const std::vector<workspace::RelationTarget>& new_targets);

// Sync with (none, targets): every target of an existing source gets its back-link.
Status backfill_reciprocal_relations_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                            std::string_view counterpart_property_id,
                                            const workspace::RelationTarget& source,
                                            const std::vector<workspace::RelationTarget>& targets);

// Where a two-way change writes: this side's file and property, the counterpart Workspace
// Folder with its property, and the source file as the counterpart's links name it.
struct TwoWayRelationChange {
  std::string workspace_path;
  std::string file_path;
  std::string file_name;
  std::string property_id;
  std::string counterpart_path;
  std::string counterpart_property_id;
  workspace::RelationTarget source;
};

struct TwoWayRelationResult {
  workspace::WorkspaceMutationResult cell;
  std::vector<workspace::WorkspaceMutationResult> counterparts;
};

// The counterpart's back-links first, then this side; a failure of this side repairs the
// counterpart and answers this side's error, or "<error>; reciprocal repair also failed:
// <repair error>".
Result<TwoWayRelationResult> set_two_way_file_relations(WorkspaceAccess& access, const TwoWayRelationChange& change,
                                                        const std::vector<workspace::RelationTarget>& old_targets,
                                                        const std::vector<workspace::RelationTarget>& new_targets);

}  // namespace quorex::folder_store
