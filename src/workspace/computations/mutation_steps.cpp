/*
 * Prepares a batch of property changes before writing: parses option ids, tells Set from Clear,
 * and runs a caller's step over the mutations. A failure at one item returns that error instead of
 * a partial list.
 */
#include "workspace/computations/mutation_steps.h"

namespace quorex::workspace {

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

CellOperation mutation_label(const WorkspacePropertyValueMutation& mutation) {
  return mutation.value ? CellOperation::Set : CellOperation::Clear;
}

Result<std::vector<WorkspaceCellDelta>> label_atomic_mutations(
    const std::vector<WorkspacePropertyValueMutation>& mutations, const LabelledMutationStep& step) {
  std::vector<WorkspaceCellDelta> cells;
  cells.reserve(mutations.size());
  for (const WorkspacePropertyValueMutation& mutation : mutations) {
    // Earlier steps have already run when a later one fails; nothing here undoes what they did.
    cells.push_back(QX_TRY(step(mutation, mutation_label(mutation))));
  }
  return cells;
}

}  // namespace quorex::workspace
