#pragma once

// The checks a formula definition passes before it is stored: language version, size
// limits, the tree, its dependencies, the graph layout, the encoded size, and the dependency
// graph of the workspace's formulas (no cycle, no chain past 64). Also the guard that keeps
// generic property updates away from formula configurations.

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "formula/definition.h"
#include "formula/engine/formula_cells.h"
#include "workspace/model/property.h"

namespace quorex::formula {

// Without a property id the definition belongs to a property not created yet.
Status validate_and_encode_formula_definition(const std::vector<workspace::PropertyDef>& properties,
                                              const std::optional<std::string>& property_id,
                                              workspace::PropertyType type,
                                              const std::optional<FormulaDefinition>& definition);

// The ids of one cycle, the first repeated at the end; none without a cycle.
std::optional<std::vector<std::string>> find_formula_dependency_cycle(const FormulaDependencyGraph& graph);

// The formula property itself and every formula that depends on it, in discovery order.
std::vector<std::string> collect_formula_dependents(const std::vector<workspace::PropertyDef>& properties,
                                                    const std::string& property_id);

// A generic update of a formula property, or of an id that names none, is refused.
Status check_generic_property_update(const std::vector<workspace::PropertyDef>& properties,
                                     const std::string& property_id);

}  // namespace quorex::formula
