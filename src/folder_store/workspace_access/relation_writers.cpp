/*
 * Writes the Relation links of one cell and keeps the matching back-links in a counterpart
 * workspace. The functions that take a database do the work on an open connection, and the writers
 * wrap them in a workspace writer frame. Apply, repair and backfill all run the same sync and
 * differ only in which lists they pass as old and new. The two-way change joins these writers:
 * counterpart first, then this side, then a repair if this side fails.
 */
#include "folder_store/workspace_access/relation_writers.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/uuid.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_access/workspace_ids.h"
#include "folder_store/workspace_data/stored_values.h"
#include "folder_store/workspace_data/value_reads.h"
#include "folder_store/workspace_data/value_writes.h"
#include "workspace/computations/mutation_steps.h"
#include "workspace/computations/record_steps.h"

namespace quorex::folder_store {

using workspace::CellOperation;
using workspace::RelationTarget;
using workspace::WorkspaceMutationResult;

namespace {

// Looks up the property's type and turns derived ones away. Callers run it first, so a refusal, or
// a type that cannot be read, ends the call before any relation row is written.
Status require_writable_property(sqlite::Database& db, std::string_view property_id) {
  workspace::PropertyType type = QX_TRY(workspace::find_property_type(db, property_id));
  return workspace::refuse_derived_property(type);
}

// Commits the list as the whole new content of the cell, so a caller that wants to keep existing
// links must pass them too, and an empty list clears the cell. Rows are converted before the
// commit, so a target that fails to convert leaves the stored rows as they were.
Status commit_relations(sqlite::Database& db, const Uuid& member, const Uuid& property,
                        const std::vector<RelationTarget>& targets) {
  auto links = QX_TRY(workspace::relation_target_rows(targets));
  QX_TRY_VOID(structured::commit_structured_mutation(
      db, structured::mutation::SetRelations{.member_id = member, .property_id = property, .links = std::move(links)}));
  return {};
}

// Membership goes by file id alone: duplicates collapse, and a target whose other fields changed
// still counts as the same target.
std::unordered_set<std::string> file_ids(const std::vector<RelationTarget>& targets) {
  std::unordered_set<std::string> ids;
  for (const RelationTarget& target : targets) ids.insert(target.fileId);
  return ids;
}

}  // namespace

Result<WorkspaceMutationResult> set_member_relations(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                     std::string_view file_path, std::string_view file_name,
                                                     std::string_view property_id,
                                                     const std::vector<RelationTarget>& targets) {
  // This must precede the next step, which can register the file: a refused property then leaves
  // no new member behind.
  QX_TRY_VOID(require_writable_property(db, property_id));
  std::string member_text = QX_TRY(workspace::ensure_member_id_for_path(db, descriptor, file_path, file_name));
  Uuid member = QX_TRY(parse_named_id("member", member_text));
  Uuid property = QX_TRY(parse_named_id("property", property_id));
  QX_TRY_VOID(commit_relations(db, member, property, targets));
  return workspace::build_cell_mutation_result(db, descriptor, file_path, property_id, CellOperation::Set);
}

// Example: with old targets A, B and new targets B, C, the visits are A, then C. A loses its link
// to `source`, C gains one, and B is not touched because it is in both lists.
Result<std::vector<WorkspaceMutationResult>> sync_reciprocal_relations(
    sqlite::Database& db, const WorkspaceDescriptor& descriptor, std::string_view counterpart_property_id,
    const RelationTarget& source, const std::vector<RelationTarget>& old_targets,
    const std::vector<RelationTarget>& new_targets) {
  QX_TRY_VOID(require_writable_property(db, counterpart_property_id));
  const std::unordered_set<std::string> new_ids = file_ids(new_targets);
  const std::vector<std::string> visits = workspace::changed_relation_target_ids(old_targets, new_targets);
  std::vector<WorkspaceMutationResult> results;
  // Equal sets of targets end here with an empty result, before the members are listed.
  if (visits.empty()) return results;

  auto parsed_property = parse_uuid(counterpart_property_id);
  if (!parsed_property) {
    return fail("Invalid counterpart property ID " + std::string(counterpart_property_id) + ": " +
                parsed_property.error());
  }
  const Uuid property = *parsed_property;
  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail(structured::structured_error_text(std::move(members).error()));
  // Maps active members to their relative paths, which serve both the membership check and the
  // result's file path below.
  std::unordered_map<Uuid, std::string> active;
  for (const auto& member : *members) {
    if (member.lifecycle == structured::MemberLifecycle::Active) active.emplace(member.member_id, member.relative_path);
  }

  for (const std::string& id : visits) {
    Uuid member = QX_TRY(parse_named_id("member", id));
    auto found = active.find(member);
    // The check covers removals too: a target that only has to lose its back-link must still be an
    // active member, or the sync fails.
    if (found == active.end()) {
      return fail("Two-way Relation target is not an active Workspace Folder member (" + id + ")");
    }
    auto rows = structured::list_structured_relations(db, member, property);
    if (!rows) return fail(structured::structured_error_text(std::move(rows).error()));
    // The commit replaces the whole cell, so the list is rebuilt from the stored rows. Links to
    // other files pass through in their stored order.
    std::vector<RelationTarget> links;
    bool linked = false;
    for (const auto& row : *rows) {
      RelationTarget link = QX_TRY(workspace::parse_relation_display_snapshot(row));
      if (link.fileId == source.fileId) {
        linked = true;
        // An id outside the new list is here to lose its back-link, so the source's row is left
        // out of the rebuilt list.
        if (!new_ids.contains(id)) continue;
        // The source as it is named now, not as the row stored it.
        link = source;
      }
      links.push_back(std::move(link));
    }
    // `linked` prevents a second back-link when the sync meets one already stored. With stored
    // rows X, S and source S, a member in the new list keeps X, S with S refreshed in place. With
    // only X stored it becomes X, S. A member only in the old list goes from X, S to X.
    if (new_ids.contains(id) && !linked) links.push_back(source);
    QX_TRY_VOID(commit_relations(db, member, property, links));
    // Catalog paths are relative to the workspace root, so the root is put in front to name the
    // file in the result.
    std::string file_path = (std::filesystem::path(descriptor.rootPath) / found->second).native();
    results.push_back(QX_TRY(workspace::build_cell_mutation_result(db, descriptor, file_path, counterpart_property_id,
                                                                   CellOperation::Set)));
  }
  return results;
}

Result<WorkspaceMutationResult> set_file_relations_writer(WorkspaceAccess& access, std::string_view path,
                                                          WorkspaceChangeKind kind, std::string_view file_path,
                                                          std::string_view file_name, std::string_view property_id,
                                                          const std::vector<RelationTarget>& targets) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return set_member_relations(db, descriptor, file_path, file_name, property_id, targets);
  });
}

Result<std::vector<WorkspaceMutationResult>> apply_reciprocal_relations_writer(
    WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, std::string_view counterpart_property_id,
    const RelationTarget& source, const std::vector<RelationTarget>& old_targets,
    const std::vector<RelationTarget>& new_targets) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return sync_reciprocal_relations(db, descriptor, counterpart_property_id, source, old_targets, new_targets);
  });
}

Status repair_reciprocal_relations_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                          std::string_view counterpart_property_id, const RelationTarget& source,
                                          const std::vector<RelationTarget>& old_targets,
                                          const std::vector<RelationTarget>& new_targets) {
  return with_workspace_writer(access, path, kind,
                               [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) -> Status {
                                 // The lists are passed in swapped order. With old A and new B,
                                 // the repair visits B first and removes its back-link, then gives
                                 // A its link again. A restored link is appended, so it can end up
                                 // later in A's list than it was before.
                                 QX_TRY_VOID(sync_reciprocal_relations(db, descriptor, counterpart_property_id, source,
                                                                       new_targets, old_targets));
                                 return {};
                               });
}

Status backfill_reciprocal_relations_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                            std::string_view counterpart_property_id, const RelationTarget& source,
                                            const std::vector<RelationTarget>& targets) {
  return with_workspace_writer(access, path, kind,
                               [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) -> Status {
                                 // With an empty old list every target counts as changed and is
                                 // visited. One that already holds the back-link has it refreshed,
                                 // not doubled, so running the backfill again adds no duplicates.
                                 QX_TRY_VOID(sync_reciprocal_relations(db, descriptor, counterpart_property_id, source,
                                                                       {}, targets));
                                 return {};
                               });
}

Result<TwoWayRelationResult> set_two_way_file_relations(WorkspaceAccess& access, const TwoWayRelationChange& change,
                                                        const std::vector<RelationTarget>& old_targets,
                                                        const std::vector<RelationTarget>& new_targets) {
  constexpr auto kCatalog = WorkspaceChangeKind::Catalog;
  TwoWayRelationResult result;
  // A failure here returns at once: this side has not been written and no repair is started.
  result.counterparts =
      QX_TRY(apply_reciprocal_relations_writer(access, change.counterpart_path, kCatalog, change.counterpart_property_id,
                                               change.source, old_targets, new_targets));
  // Runs after the counterpart's frame has ended, so the two writer locks are not nested. It
  // receives the full new list, not the difference, because the cell is replaced as a whole.
  auto written = set_file_relations_writer(access, change.workspace_path, kCatalog, change.file_path, change.file_name,
                                           change.property_id, new_targets);
  if (!written) {
    // The repair gets the lists in the same order as the apply did, since it swaps them itself.
    // Swapping them here as well would repeat the apply instead of undoing it.
    auto repaired = repair_reciprocal_relations_writer(access, change.counterpart_path, kCatalog,
                                                       change.counterpart_property_id, change.source, old_targets,
                                                       new_targets);
    // Both errors are reported, because at this point the counterpart may still hold links that
    // this side does not match.
    if (!repaired) return fail(written.error() + "; reciprocal repair also failed: " + repaired.error());
    return fail(std::move(written).error());
  }
  result.cell = std::move(*written);
  return result;
}

}  // namespace quorex::folder_store
