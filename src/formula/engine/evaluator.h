#pragma once

// The evaluation of one formula's syntax tree for one member: the node walk, the operators,
// the truth test, the ordering of values, calls with their lazy forms and scopes.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formula/engine/formula_regex.h"
#include "formula/engine/local_time.h"
#include "formula/engine/value_limits.h"
#include "formula/syntax_tree.h"

namespace quorex::formula {

using FormulaScope = std::unordered_map<std::string, FormulaValue>;

// Property id → the member's value of that dependency: a formula's few inputs, sorted in one
// array, so refilling them for the next member allocates nothing.
class FormulaMemberValues {
 public:
  using Entry = std::pair<std::string, FormulaValue>;
  using const_iterator = std::vector<Entry>::const_iterator;

  FormulaValue& operator[](std::string_view id);
  void insert_or_assign(std::string_view id, FormulaValue value) { (*this)[id] = std::move(value); }
  const_iterator find(std::string_view id) const;
  // Where the entry of `id`, which must be present, stays until another id is added.
  std::size_t place(std::string_view id) const { return static_cast<std::size_t>(find(id) - begin()); }
  FormulaValue& at_place(std::size_t place) { return entries_[place].second; }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

struct FormulaEvaluationContext {
  FormulaEvaluationContext(const FormulaMemberValues& members, FormulaConstructionBudget& budget, std::int64_t now,
                           const date::time_zone* zone)
      : member_values(members), budget(budget), now_ms(now), time_zone(zone) {}
  // Resolves the process's zone itself.
  FormulaEvaluationContext(const FormulaMemberValues& members, FormulaConstructionBudget& budget, std::int64_t now)
      : FormulaEvaluationContext(members, budget, now, resolve_formula_time_zone()) {}

  std::vector<FormulaScope> scopes;  // one per binding form being evaluated, the last innermost
  const FormulaMemberValues& member_values;
  FormulaRegexCache regex_cache;
  FormulaConstructionBudget& budget;
  std::uint64_t steps = 0;
  std::int64_t now_ms = 0;
  const date::time_zone* time_zone = nullptr;
};

ValueResult evaluate_formula_node(FormulaEvaluationContext& context, const FormulaAstNode& node, std::size_t depth);

// `depth` is the depth of the operands.
ValueResult evaluate_formula_arithmetic(FormulaEvaluationContext& context, FormulaBinaryOperator op,
                                        const FormulaAstNode& left, const FormulaAstNode& right, std::size_t depth);

// An operator other than `and` and `or` (which evaluate their right side only when needed) on
// its evaluated operands.
ValueResult combine_formula_operands(FormulaEvaluationContext& context, FormulaBinaryOperator op,
                                     const FormulaValue& left, const FormulaValue& right);
ValueResult apply_formula_unary(FormulaUnaryOperator op, const FormulaValue& operand);

// `depth` is the depth of the arguments.
ValueResult evaluate_formula_call(FormulaEvaluationContext& context, const std::string& function_name,
                                  const std::vector<FormulaAstNode>& arguments, std::size_t depth);

bool formula_value_is_truthy(const FormulaValue& value);

// Values of one comparable kind (booleans, numbers, texts, dates by start); anything else
// is "formula-compare".
FormulaResult<std::strong_ordering> compare_formula_values(const FormulaValue& left, const FormulaValue& right);

}  // namespace quorex::formula
