#pragma once

// The formula cells of one cell request: which stored cells the requested formulas read,
// each formula cell computed after its dependencies with a per-request cache, cycle and
// chain refusal, and the outcome written into the reply rows.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "formula/engine/evaluator.h"
#include "formula/engine/formula_plan.h"
#include "formula/evaluation_result.h"
#include "workspace/model/property.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::formula {

// By file id, then property id, bytewise.
struct CellKeyLess {
  bool operator()(const workspace::WorkspaceCellKey& a, const workspace::WorkspaceCellKey& b) const {
    if (a.fileId != b.fileId) return a.fileId < b.fileId;
    return a.propertyId < b.propertyId;
  }
};

using FormulaCellValues = std::map<workspace::WorkspaceCellKey, workspace::PropertyValue, CellKeyLess>;
using FormulaBatchCache = std::map<workspace::WorkspaceCellKey, FormulaEvaluationResult, CellKeyLess>;

// The non-formula cells the requested formula cells read, directly or through formulas;
// distinct and sorted.
std::vector<workspace::WorkspaceCellKey> collect_formula_dependency_cells(
    const std::vector<workspace::PropertyDef>& properties, const std::vector<workspace::WorkspaceCellKey>& requested);

// Milliseconds since the epoch; 0 before it.
std::int64_t formula_clock_now();

// One value per distinct requested formula cell; `now` and the time zone are read once for
// all of them.
FormulaCellValues resolve_formula_cells(const std::vector<workspace::PropertyDef>& properties,
                                        const std::vector<workspace::WorkspaceCellKey>& requested,
                                        const FormulaCellValues& dependency_values, std::int64_t now);
// The same, reading the clock.
FormulaCellValues resolve_formula_cells(const std::vector<workspace::PropertyDef>& properties,
                                        const std::vector<workspace::WorkspaceCellKey>& requested,
                                        const FormulaCellValues& dependency_values);

// A stored cell a request's formulas read, by reference: nothing is copied.
struct FormulaStoredCell {
  const workspace::WorkspaceCellKey* key;
  const workspace::PropertyValue* value;
};

// The request's reply in one pass: each requested formula cell's row takes its computed value
// as soon as it is known. `inputs` are the stored cells the formulas read, the first of each
// cell counting; they may be other rows of `rows`, which only formula rows overwrite. The time
// zone is read once.
void resolve_formula_cell_rows(const std::vector<workspace::PropertyDef>& properties,
                               const std::vector<workspace::WorkspaceCellKey>& requested,
                               std::span<const FormulaStoredCell> inputs,
                               std::vector<workspace::WorkspaceCellValue>& rows, std::int64_t now);

// Each requested formula cell's row takes its computed value, or a pending one.
void apply_formula_cell_values(const std::vector<workspace::PropertyDef>& properties,
                               const std::vector<workspace::WorkspaceCellKey>& requested,
                               std::vector<workspace::WorkspaceCellValue>& rows, const FormulaCellValues& output);

// One formula of one member, its dependency inputs gathered; `zone` from
// resolve_formula_time_zone.
FormulaEvaluationResult evaluate_formula_property(const FormulaDefinition& definition,
                                                  const FormulaMemberValues& inputs, std::int64_t now,
                                                  const date::time_zone* zone, FormulaConstructionBudget& budget);

// The same through a plan of `definition.ast`, at the plan's clock and zone.
FormulaEvaluationResult evaluate_formula_property(const FormulaDefinition& definition, const FormulaPlan& plan,
                                                  const FormulaMemberValues& inputs, FormulaConstructionBudget& budget);

workspace::PropertyValue formula_result_to_property_value(FormulaEvaluationResult result);

// The stored cell of a non-formula dependency as the formula sees it.
ValueResult stored_value_to_formula_value(const workspace::PropertyValue& stored, const workspace::PropertyDef& property,
                                          FormulaConstructionBudget& budget);

// The recursive walk of one cell; results go into `cache`.
struct FormulaWalk {
  const std::map<std::string, const workspace::PropertyDef*>& formulas;
  const std::map<std::string, const workspace::PropertyDef*>& properties;
  const FormulaCellValues& dependency_values;
  FormulaBatchCache& cache;
  std::unordered_set<std::string>& in_progress;
  std::int64_t now;
  FormulaConstructionBudget& budget;
  const date::time_zone* time_zone = resolve_formula_time_zone();
};

FormulaEvaluationResult walk_formula_dependencies(FormulaWalk& walk, const std::string& file_id,
                                                  const std::string& property_id, std::size_t depth);

// Formula property id → its dependencies that are formula properties.
using FormulaDependencyGraph = std::map<std::string, std::vector<std::string>>;

// "Formula dependency chain exceeds the 64 property limit" when a chain is longer.
std::optional<std::string> check_formula_dependency_chains(const FormulaDependencyGraph& graph);

}  // namespace quorex::formula
