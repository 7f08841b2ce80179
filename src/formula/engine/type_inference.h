#pragma once

// The output type of a formula's tree, inferred by the core against the workspace's
// properties; the first type error ends it with one message.

#include <string>
#include <vector>

#include "core/result.h"
#include "formula/syntax_tree.h"
#include "formula/value_type.h"
#include "workspace/model/property.h"

namespace quorex::formula {

Result<FormulaValueType> infer_formula_output_type(const FormulaAstNode& tree,
                                                   const std::vector<workspace::PropertyDef>& properties);

// "unknown", "empty", "boolean", "number", "text", "date", "date range", "list of …".
std::string formula_type_name(const FormulaValueType& type);

// The common type of two branches or list items.
Result<FormulaValueType> join_formula_types(const FormulaValueType& a, const FormulaValueType& b);

}  // namespace quorex::formula
