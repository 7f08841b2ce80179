#pragma once

// Planning of requested Rollup cells on the home workspace's connection: each is answered at
// once (computed, or unavailable) or waits for the source values of one target workspace.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/sqlite/database.h"
#include "workspace/model/property.h"
#include "workspace/model/requests.h"

namespace quorex::folder_store {

// The Rollup properties of a workspace by property id; the definitions stay in their list.
using RollupIndex = std::unordered_map<std::string, const workspace::PropertyDef*>;

RollupIndex index_rollup_properties(const std::vector<workspace::PropertyDef>& properties);

enum class RollupTargetBy { Id, Path };

// What a waiting cell needs from its target workspace; a full copy of the Rollup definition,
// so it outlives the schema it came from.
struct RollupSourceRequest {
  RollupTargetBy by = RollupTargetBy::Id;
  std::string selector;  // the target workspace's id or path
  std::vector<workspace::RelationTarget> targets;
  workspace::PropertyDef rollup;
};

struct RollupCellPlan {
  workspace::WorkspaceCellKey cell;
  // A value that answers the cell now, or the read it waits for.
  std::variant<workspace::PropertyValue, RollupSourceRequest> outcome;
};

struct RollupPlanContext {
  const RollupIndex& rollups;
  const std::vector<workspace::PropertyDef>& properties;
  sqlite::Database& db;  // held by the caller; planning opens and locks nothing
};

// None for a cell that is no Rollup. Never fails: whatever cannot be read answers the
// unavailable value.
std::optional<RollupCellPlan> plan_rollup_cell(const RollupPlanContext& context,
                                               const workspace::WorkspaceCellKey& cell);

// "id:<workspace id>" or "path:<workspace path>": waiting cells of one key share one read.
std::string rollup_group_key(const RollupSourceRequest& request);

// Every field empty but `rollupUnavailable`.
workspace::PropertyValue unavailable_rollup_value();

// True when a definition with exactly `property_id` is a Rollup or a Formula: a Rollup over it
// would chain derived values.
bool is_derived_source_property(const std::vector<workspace::PropertyDef>& properties, std::string_view property_id);

}  // namespace quorex::folder_store
