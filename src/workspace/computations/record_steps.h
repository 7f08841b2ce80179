#pragma once

// Small selections the workspace services make from their records before they act.

#include <string>
#include <string_view>
#include <vector>

#include "workspace/model/property.h"
#include "workspace/model/requests.h"

namespace quorex::workspace {

// The mutations, in batch order, whose property id names a Relation property of `definitions`.
std::vector<const WorkspacePropertyValueMutation*> relation_mutations_of_batch(
    const std::vector<WorkspacePropertyValueMutation>& mutations, const std::vector<PropertyDef>& definitions);

// Display names of the rollups built on the Relation property `relation_id`, in schema order.
std::vector<std::string> dependent_rollup_names(const std::vector<PropertyDef>& definitions,
                                                std::string_view relation_id);

// File ids in exactly one of the lists: those of `before` missing from `after`, then those of
// `after` missing from `before`, each once, in first-seen order.
std::vector<std::string> changed_relation_target_ids(const std::vector<RelationTarget>& before,
                                                     const std::vector<RelationTarget>& after);

}  // namespace quorex::workspace
