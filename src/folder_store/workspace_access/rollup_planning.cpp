/*
 * Decides for each requested cell whether its Rollup can be answered from the home workspace alone
 * or needs values from a target workspace. The caller indexes the Rollup definitions once, plans
 * the cells against that index, and can group the waiting requests by key. Problems in the
 * configuration or in reading the links become an unavailable value, not an error.
 */
#include "folder_store/workspace_access/rollup_planning.h"

#include <algorithm>

#include "folder_store/workspace_data/rollup_values.h"
#include "folder_store/workspace_data/value_reads.h"

namespace quorex::folder_store {

using workspace::PropertyDef;
using workspace::PropertyType;
using workspace::PropertyValue;

// The index points into `properties`, so that list must outlive it and must not be resized
// meanwhile. If an id occurs twice, the first Rollup definition is kept.
RollupIndex index_rollup_properties(const std::vector<PropertyDef>& properties) {
  RollupIndex index;
  for (const PropertyDef& def : properties) {
    if (def.type == PropertyType::Rollup) index.emplace(def.id, &def);
  }
  return index;
}

PropertyValue unavailable_rollup_value() {
  PropertyValue value;
  value.rollupUnavailable = true;
  return value;
}

std::optional<RollupCellPlan> plan_rollup_cell(const RollupPlanContext& context,
                                               const workspace::WorkspaceCellKey& cell) {
  auto found = context.rollups.find(cell.propertyId);
  if (found == context.rollups.end()) return std::nullopt;
  const PropertyDef& rollup = *found->second;
  auto ready = [&](PropertyValue value) { return RollupCellPlan{cell, std::move(value)}; };

  if (!rollup.config || !rollup.config->rollupRelationPropertyId) return ready(unavailable_rollup_value());
  const std::string& relation_id = *rollup.config->rollupRelationPropertyId;
  auto relation = std::find_if(context.properties.begin(), context.properties.end(), [&](const PropertyDef& def) {
    return def.id == relation_id && def.type == PropertyType::Relation;
  });
  // A failed read of the links and a missing Relation definition give the same unavailable answer.
  auto targets = workspace::list_cell_relation_targets(context.db, cell.fileId, relation_id);
  if (relation == context.properties.end() || !targets) return ready(unavailable_rollup_value());

  // A count too waits for its target workspace: targets in one that is gone are not counted.
  if (targets->empty()) return ready(workspace::compute_rollup_value(rollup.config, *targets, nullptr, {}));
  // Reached only with at least one target, so a Relation without a configured target workspace
  // still gets a computed value while its cell is empty.
  if (!relation->config) return ready(unavailable_rollup_value());
  const workspace::PropertyConfig& target = *relation->config;
  if (!target.targetWorkspaceId && !target.targetCollection) return ready(unavailable_rollup_value());
  // The id wins when both name the target.
  RollupSourceRequest request{
      .by = target.targetWorkspaceId ? RollupTargetBy::Id : RollupTargetBy::Path,
      .selector = target.targetWorkspaceId ? *target.targetWorkspaceId : *target.targetCollection,
      .targets = std::move(*targets),
      .rollup = rollup};
  return RollupCellPlan{cell, std::move(request)};
}

std::string rollup_group_key(const RollupSourceRequest& request) {
  // The prefix keeps an id and a path with the same text in separate groups: `id:x` and `path:x`.
  return (request.by == RollupTargetBy::Id ? "id:" : "path:") + request.selector;
}

bool is_derived_source_property(const std::vector<PropertyDef>& properties, std::string_view property_id) {
  return std::any_of(properties.begin(), properties.end(), [&](const PropertyDef& def) {
    return def.id == property_id && (def.type == PropertyType::Rollup || def.type == PropertyType::Formula);
  });
}

}  // namespace quorex::folder_store
