#pragma once

// Stored property values of a workspace's members, read on the connection the workspace lends:
// one cell, a file's values, a batch of files and properties, every member's values, and a
// cell's relation targets; and the two lookups the writers share, a file's active member and
// a property's type.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "workspace/computations/relation_target_names.h"
#include "workspace/model/property.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

using PropertyValueMap = std::unordered_map<std::string, PropertyValue>;

// The id text of the active member at the file's workspace-relative path; none for a path
// outside the root or without an active member.
Result<std::optional<std::string>> find_active_member_id(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                         std::string_view file_path);

// "tags", "rating" and "calendar" without reading; other ids from the workspace's property
// list. Failure: "Property was not found: <id>".
Result<PropertyType> find_property_type(sqlite::Database& db, std::string_view property_id);
// The same against a property list already loaded.
Result<PropertyType> find_property_type(const std::vector<PropertyDef>& properties, std::string_view property_id);

// The stored value, or none when nothing (or an empty value) is stored or the file is no member.
Result<std::optional<PropertyValue>> read_file_property_value(sqlite::Database& db,
                                                              const WorkspaceDescriptor& descriptor,
                                                              std::string_view file_path,
                                                              std::string_view property_id);

// Property id to value for every property of the workspace holding a value; empty for a file
// that is no member.
Result<PropertyValueMap> read_all_file_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                       std::string_view file_path);

// One cell per (member file, property id), files in the given order and each file's ids in
// the given order; files that are no members give none. Rollup and Formula cells hold their
// pending placeholders; `filePath` is the member's workspace-relative path.
Result<std::vector<WorkspaceCellValue>> read_property_values_batch(sqlite::Database& db,
                                                                   const WorkspaceDescriptor& descriptor,
                                                                   const std::vector<std::string>& file_paths,
                                                                   const std::vector<std::string>& property_ids);

// One member's full path and its values by property id, in definition order.
struct FilePropertyValues {
  std::string path;
  std::vector<std::pair<std::string, PropertyValue>> values;
};

// Every active member holding a value, in member id order; Rollup and Formula cells hold their
// pending placeholders. Relation targets take the names `names` knows, when given.
Result<std::vector<FilePropertyValues>> read_all_property_values(sqlite::Database& db,
                                                                 const WorkspaceDescriptor& descriptor,
                                                                 const RelationTargetNames* names = nullptr);
// The same as a JSON object, written in one pass.
Result<std::string> write_all_property_values(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                              const RelationTargetNames* names = nullptr);

// Each target workspace and member the bundle's relation rows name, once.
Result<RelationTargetKeys> list_relation_target_keys(sqlite::Database& db);

// The decoded targets of one member's Relation property, in row order; unlike a cell read, a
// snapshot that does not read fails the listing ("Invalid relation display snapshot: <error>").
Result<std::vector<RelationTarget>> list_cell_relation_targets(sqlite::Database& db, std::string_view member_id,
                                                               std::string_view relation_property_id);

}  // namespace quorex::workspace
