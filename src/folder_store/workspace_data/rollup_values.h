#pragma once

// Rollup values: a property of the members a member is related to, summarised by one of
// thirteen calculations. Computed when a Rollup cell is requested, never stored; every failure
// inside gives the value whose only content is `rollupUnavailable`.

#include <optional>
#include <string>
#include <vector>

#include "core/sqlite/database.h"
#include "workspace/computations/relation_target_names.h"
#include "workspace/model/property.h"
#include "workspace/model/requests.h"

namespace quorex::workspace {

// One requested Rollup cell with what its computation needs: the Rollup property's
// configuration and the member's targets of the rollup's Relation property, in stored order.
struct RollupJob {
  std::string fileId;
  std::string propertyId;
  std::optional<PropertyConfig> config;
  std::vector<RelationTarget> targets;
};

struct RollupJobValue {
  std::string fileId;
  std::string propertyId;
  PropertyValue value;
};

// The rollup of `targets`, read from the target workspace through `target` (null when it could
// not be opened), whose property list is `target_properties`. Never fails.
PropertyValue compute_rollup_value(const std::optional<PropertyConfig>& config,
                                   const std::vector<RelationTarget>& targets, sqlite::Database* target,
                                   const std::vector<PropertyDef>& target_properties);

// One value per job of one target workspace, in job order, read with one set of statements. A
// Rollup of a Relation lists its targets by the names `names` knows, when given.
std::vector<RollupJobValue> compute_rollup_jobs(const std::vector<RollupJob>& jobs, sqlite::Database* target,
                                                const std::vector<PropertyDef>& target_properties,
                                                const RelationTargetNames* names = nullptr);

// The targets the jobs' Relation sources hold in the target workspace, whose names a Rollup of
// them lists; none when no job rolls up a Relation.
RelationTargetKeys rollup_source_relation_keys(const std::vector<RollupJob>& jobs, sqlite::Database& target,
                                               const std::vector<PropertyDef>& target_properties);

}  // namespace quorex::workspace
