#include "workspace/computations/mutation_steps.h"

#include "workspace/model/stored_forms.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

Result<std::vector<Uuid>> parse_option_ids(const std::vector<std::string>& texts) {
  std::vector<Uuid> ids;
  ids.reserve(texts.size());
  for (const std::string& text : texts) {
    auto id = parse_uuid(text);
    if (!id) return fail("Invalid option ID " + text + ": " + id.error());
    ids.push_back(*id);
  }
  return ids;
}

Result<std::vector<structured::StructuredRelationLink>> relation_target_rows(const std::vector<RelationTarget>& targets) {
  std::vector<structured::StructuredRelationLink> rows;
  rows.reserve(targets.size());
  for (const RelationTarget& target : targets) {
    if (!target.targetWorkspaceId) return fail("Relation target has no target Workspace ID");
    auto folder = parse_uuid(*target.targetWorkspaceId);
    if (!folder) return fail("Invalid target Workspace ID " + *target.targetWorkspaceId + ": " + folder.error());
    auto member = parse_uuid(target.fileId);
    if (!member) return fail("Invalid relation target member ID " + target.fileId + ": " + member.error());
    rows.push_back(structured::StructuredRelationLink{
        .target_folder_id = *folder, .target_member_id = *member, .display_snapshot_json = serialize_relation_target(target)});
  }
  return rows;
}

CellOperation mutation_label(const WorkspacePropertyValueMutation& mutation) {
  return mutation.value ? CellOperation::Set : CellOperation::Clear;
}

Result<std::vector<WorkspaceCellDelta>> label_atomic_mutations(
    const std::vector<WorkspacePropertyValueMutation>& mutations, const LabelledMutationStep& step) {
  std::vector<WorkspaceCellDelta> cells;
  cells.reserve(mutations.size());
  for (const WorkspacePropertyValueMutation& mutation : mutations) {
    cells.push_back(QX_TRY(step(mutation, mutation_label(mutation))));
  }
  return cells;
}

}  // namespace quorex::workspace
