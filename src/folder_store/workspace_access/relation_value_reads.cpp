/*
 * Reads the Relation links stored under one property and groups them by the active member that
 * holds them. The reader opens the workspace frame and hands its connection to the listing, which
 * takes the member list once and then runs one relation query per active member. A failed read or
 * a row that does not decode fails the whole call, so no partial list is returned.
 */
#include "folder_store/workspace_access/relation_value_reads.h"

#include <algorithm>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_access/workspace_ids.h"
#include "workspace/services/stored_values.h"

namespace quorex::folder_store {

Result<std::vector<RelationValueGroup>> list_relation_value_groups(sqlite::Database& db, std::string_view property_id) {
  const Uuid property = QX_TRY(parse_named_id("property", property_id));
  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail("Failed to read Relation values: " + structured::structured_error_text(members.error()));
  std::vector<structured::StructuredMember> active;
  for (auto& member : *members) {
    // Inactive members are dropped before the per-member queries, so links still stored for them
    // are not reported.
    if (member.lifecycle == structured::MemberLifecycle::Active) active.push_back(std::move(member));
  }
  // Sorting by the id's text form keeps the group order independent of the order in which the
  // catalog lists members.
  std::sort(active.begin(), active.end(), [](const auto& a, const auto& b) {
    return a.member_id.to_string() < b.member_id.to_string();
  });
  std::vector<RelationValueGroup> groups;
  for (const auto& member : active) {
    auto rows = structured::list_structured_relations(db, member.member_id, property);
    if (!rows) return fail("Failed to read Relation values: " + structured::structured_error_text(rows.error()));
    // An empty result therefore means that no active member has a target.
    if (rows->empty()) continue;
    RelationValueGroup group{member.member_id.to_string(), member.relative_path, member.basename, {}};
    for (const auto& row : *rows) {
      auto target = workspace::parse_relation_display_snapshot(row);
      if (!target) return fail("Failed to decode Relation values: " + target.error());
      group.targets.push_back(std::move(*target));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

Result<std::vector<RelationValueGroup>> relation_values_reader(WorkspaceAccess& access, std::string_view path,
                                                               std::string_view property_id) {
  return with_workspace_reader(access, path, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return list_relation_value_groups(db, property_id);
  });
}

}  // namespace quorex::folder_store
