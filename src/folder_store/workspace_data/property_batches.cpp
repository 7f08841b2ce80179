/*
 * Writes several property values, or the whole tag list, of one file and returns the resulting
 * cell changes. The property batch checks every mutation first, builds the writes against a
 * placeholder member, registers the file, points the writes at the real member and commits them
 * together. The tag path cleans the labels, registers the file, resolves each label to an id and
 * writes them as one "tags" value. Both build their results only after the write.
 */
#include "folder_store/workspace_data/property_batches.h"

#include <unordered_set>
#include <utility>

#include "core/unicode.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/member_registration.h"
#include "folder_store/workspace_data/value_reads.h"
#include "folder_store/workspace_data/value_writes.h"
#include "workspace/computations/mutation_steps.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

Result<WorkspaceBatchMutationResult> apply_property_mutations_atomic(
    const folder_store::FolderStore& store, sqlite::Database& db, const WorkspaceDescriptor& descriptor,
    std::string_view file_path, std::string_view filename, const std::vector<WorkspacePropertyValueMutation>& mutations) {
  if (mutations.empty()) return fail("Atomic property mutation requires at least one value");
  // The views point into the caller's mutations, which outlive this set.
  std::unordered_set<std::string_view> seen;
  // Loaded once, for the first id that is no slot word.
  std::vector<PropertyDef> properties;
  // A separate flag is needed because a workspace with no definitions yields an empty list, which
  // would otherwise be loaded again for each id.
  bool loaded = false;
  for (const WorkspacePropertyValueMutation& mutation : mutations) {
    if (!seen.insert(mutation.propertyId).second) {
      return fail("Atomic property mutation repeats property " + mutation.propertyId);
    }
    if (!loaded && !global_slot_of_property_id(mutation.propertyId)) {
      properties = QX_TRY(folder_store::load_property_definitions(db));
      loaded = true;
    }
    PropertyType type = QX_TRY(find_property_type(properties, mutation.propertyId));
    QX_TRY_VOID(refuse_derived_property(type));
    // A mutation without a value is a clear and has nothing to validate.
    if (mutation.value) QX_TRY_VOID(validate_calendar_value(type, *mutation.value));
  }
  // Built for a member still unknown, so a write that cannot be made registers nothing.
  CellMutations commits;
  for (const WorkspacePropertyValueMutation& mutation : mutations) {
    // The nil id stands in for the member until registration gives the real one.
    CellMutations cell = mutation.value ? QX_TRY(cell_write_mutations(store, db, Uuid{}, mutation.propertyId, *mutation.value))
                                        : QX_TRY(cell_clear_mutations(store, Uuid{}, mutation.propertyId));
    for (auto& commit : cell) commits.push_back(std::move(commit));
  }
  Uuid member = QX_TRY(ensure_workspace_member(db, descriptor, std::filesystem::path(file_path), filename));
  // Must come before the commit, since the mutations still carry the nil id.
  retarget_cell_mutations(commits, member);
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(commits)));

  WorkspaceBatchMutationResult result;
  result.cells = QX_TRY(label_atomic_mutations(
      mutations, [&](const WorkspacePropertyValueMutation& mutation, CellOperation operation) -> Result<WorkspaceCellDelta> {
        return QX_TRY(build_cell_mutation_result(db, descriptor, file_path, mutation.propertyId, operation)).cell;
      }));
  return result;
}

// Trims, drops blanks and removes repeats regardless of ASCII case, keeping the first spelling and
// the order: " Work ", "work", "", "Home" gives "Work", "Home".
std::vector<std::string> normalize_tag_labels(const std::vector<std::string>& labels) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> folded;
  for (const std::string& label : labels) {
    std::string_view trimmed = trim_unicode_space(label);
    if (trimmed.empty()) continue;
    if (folded.insert(ascii_lower(trimmed)).second) kept.emplace_back(trimmed);
  }
  return kept;
}

Result<WorkspaceBatchMutationResult> set_member_folder_tags(const folder_store::FolderStore& store,
                                                            sqlite::Database& db,
                                                            const WorkspaceDescriptor& descriptor,
                                                            std::string_view file_path, std::string_view filename,
                                                            const std::vector<std::string>& labels) {
  // The list may end up empty; the write still goes ahead, with no selected options, and is
  // reported as Set, not as a clear.
  std::vector<std::string> kept = normalize_tag_labels(labels);
  Uuid member = QX_TRY(ensure_workspace_member(db, descriptor, std::filesystem::path(file_path), filename));
  PropertyValue tags;
  for (const std::string& label : kept) {
    // The cell holds tag ids, not labels, in the order of the cleaned list; a label that fails to
    // resolve ends the call before the cell is written.
    tags.selectedOptions.push_back(QX_TRY(resolve_global_tag_by_label(store, label)).to_string());
  }
  QX_TRY_VOID(write_cell_value(store, db, member.to_string(), "tags", tags));
  WorkspaceBatchMutationResult result;
  result.cells.push_back(
      QX_TRY(build_cell_mutation_result(db, descriptor, file_path, "tags", CellOperation::Set)).cell);
  return result;
}

}  // namespace quorex::workspace
