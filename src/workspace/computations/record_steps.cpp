/*
 * Picks the parts of a workspace's records that a change touches: relation mutations, the rollups
 * that depend on a relation, and the targets that differ between two lists. These are plain
 * selections over the given lists, with no stored state.
 */
#include "workspace/computations/record_steps.h"

#include <unordered_set>

namespace quorex::workspace {

std::vector<const WorkspacePropertyValueMutation*> relation_mutations_of_batch(
    const std::vector<WorkspacePropertyValueMutation>& mutations, const std::vector<PropertyDef>& definitions) {
  // The result points into `mutations`, so that vector must outlive it and not be resized
  // meanwhile.
  std::vector<const WorkspacePropertyValueMutation*> selected;
  for (const WorkspacePropertyValueMutation& mutation : mutations) {
    for (const PropertyDef& def : definitions) {
      if (def.id == mutation.propertyId && def.type == PropertyType::Relation) {
        selected.push_back(&mutation);
        // One match is enough; without the break, a repeated definition id would select the
        // mutation twice.
        break;
      }
    }
  }
  return selected;
}

std::vector<std::string> dependent_rollup_names(const std::vector<PropertyDef>& definitions,
                                                std::string_view relation_id) {
  std::vector<std::string> names;
  for (const PropertyDef& def : definitions) {
    // The config and its relation id may both be absent, so they are tested before the comparison
    // reads them.
    if (def.type == PropertyType::Rollup && def.config && def.config->rollupRelationPropertyId &&
        *def.config->rollupRelationPropertyId == relation_id) {
      names.push_back(def.displayName);
    }
  }
  return names;
}

namespace {

void append_missing(const std::vector<RelationTarget>& from, const std::unordered_set<std::string>& other,
                    std::vector<std::string>& out) {
  std::unordered_set<std::string> seen;
  for (const RelationTarget& target : from) {
    if (!other.contains(target.fileId) && seen.insert(target.fileId).second) out.push_back(target.fileId);
  }
}

std::unordered_set<std::string> file_ids(const std::vector<RelationTarget>& targets) {
  std::unordered_set<std::string> ids;
  for (const RelationTarget& target : targets) ids.insert(target.fileId);
  return ids;
}

}  // namespace

std::vector<std::string> changed_relation_target_ids(const std::vector<RelationTarget>& before,
                                                     const std::vector<RelationTarget>& after) {
  // Before [A, B, A] and after [B, C] give A from the first call and C from the second; B is in
  // both, and the repeated A is dropped.
  std::vector<std::string> changed;
  append_missing(before, file_ids(after), changed);
  append_missing(after, file_ids(before), changed);
  return changed;
}

}  // namespace quorex::workspace
