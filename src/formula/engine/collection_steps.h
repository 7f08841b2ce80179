#pragma once

// Small collection steps of the formula engine and the search runner: dependency edges and
// cycle names of a definition check, retype readiness and closure key differences of a
// formula update, relation and rollup values as formula texts, and which filter nodes rest
// on fields a folder walk can test.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formula/value.h"
#include "workspace/model/filter.h"
#include "workspace/model/property.h"

namespace quorex::formula {

using PropertyDefIndex = std::map<std::string, const workspace::PropertyDef*>;
using FormulaConfigMap = std::map<std::string, workspace::PropertyConfig>;

// The first property of each id.
PropertyDefIndex index_property_defs_by_id(const std::vector<workspace::PropertyDef>& properties);

// The dependencies that are formula properties, in order, repeats kept.
std::vector<std::string> collect_formula_dependency_edges(const std::vector<std::string>& dependencies,
                                                          const PropertyDefIndex& index);

// One display name per id of a cycle; an id without a property stands as itself.
std::vector<std::string_view> collect_cycle_display_names(const std::vector<std::string>& cycle,
                                                          const PropertyDefIndex& index);

// The pending formulas whose definition reads no pending formula.
std::vector<std::string> collect_ready_retype_formulas(const std::set<std::string>& pending,
                                                       const std::vector<workspace::PropertyDef>& properties);

// Keys of `source` that `reference` lacks.
std::vector<std::string> collect_absent_config_ids(const FormulaConfigMap& source, const FormulaConfigMap& reference);

std::vector<FormulaValue> relation_targets_to_text_values(const std::vector<workspace::RelationTarget>& relations);
std::vector<FormulaValue> rollup_values_to_text_values(const std::vector<std::string>& values);

// Per node: true when it rests only on name, type, size, created, modified or extension.
std::vector<bool> collect_file_field_coverage(const std::vector<workspace::search_filter::FilterNode>& nodes);

}  // namespace quorex::formula
