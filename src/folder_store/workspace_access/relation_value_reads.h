#pragma once

// Every member's Relation targets through one property, grouped by member: what a one-way
// Relation mirrors into its new counterpart when it becomes two-way.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/property.h"

namespace quorex::folder_store {

// RelationValueGroup is the workspace readers' record.

// Active members with at least one target, in member id order. Nothing is written.
Result<std::vector<RelationValueGroup>> list_relation_value_groups(sqlite::Database& db, std::string_view property_id);

Result<std::vector<RelationValueGroup>> relation_values_reader(WorkspaceAccess& access, std::string_view path,
                                                               std::string_view property_id);

}  // namespace quorex::folder_store
