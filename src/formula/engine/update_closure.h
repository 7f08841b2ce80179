#pragma once

// The core's side of a formula update: the closure of the edited formula and every dependent
// whose inferred output type changes, recomputed and compared with the submission; whether
// the update changes meaning; and the check of a new formula property's configuration.

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "formula/engine/collection_steps.h"
#include "workspace/model/property.h"

namespace quorex::formula {

// The expected closure, equal in content to `submitted`, or why the submission is refused.
Result<FormulaConfigMap> validate_formula_update_closure(const std::vector<workspace::PropertyDef>& properties,
                                                         const std::string& edited_id,
                                                         const FormulaConfigMap& submitted);

// True when no entry changes version, semantic tree, output type or dependencies.
bool formula_closure_unchanged(const std::vector<workspace::PropertyDef>& properties, const FormulaConfigMap& closure);

Status check_new_formula_config(const std::vector<workspace::PropertyDef>& properties, workspace::PropertyType type,
                                const std::optional<workspace::PropertyConfig>& config);

// Deep equality of JSON values, numbers within their kind, keys in any order.
bool json_values_equal(const json::Value& a, const json::Value& b);

}  // namespace quorex::formula
