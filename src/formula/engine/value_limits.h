#pragma once

// What building a formula value may cost: the construction budget, the size estimate of a
// value, the text and list limits, and the text form every value is read as.

#include <cstdint>
#include <string>

#include "core/result.h"
#include "formula/error_codes.h"
#include "formula/value.h"

namespace quorex::formula {

template <class T>
using FormulaResult = Result<T, FormulaError>;
using FormulaCheck = Result<void, FormulaError>;
using ValueResult = Result<FormulaValue, FormulaError>;

// Bytes one requested formula cell may build, its formula dependencies included.
struct FormulaConstructionBudget {
  std::uint64_t used = 0;
  std::uint64_t limit = kFormulaMemoryLimit;
};

// Refuses values nested deeper than 64 levels or holding a list of more than 2,048 items;
// sums saturate.
FormulaResult<std::uint64_t> formula_value_construction_size(const FormulaValue& value, std::size_t depth = 1);

// Leaves the budget unchanged when the charge does not fit.
// The refusal of a charge that would pass the budget's limit.
FormulaCheck construction_memory_refused(const FormulaConstructionBudget& budget);
// True when the charge fits and is taken; false leaves the budget unchanged. Hot paths use it
// to skip building an empty check for every charge.
inline bool charge_fits(FormulaConstructionBudget& budget, std::uint64_t bytes) {
  std::uint64_t used;
  if (__builtin_add_overflow(budget.used, bytes, &used) || used > budget.limit) [[unlikely]] return false;
  budget.used = used;
  return true;
}
inline FormulaCheck charge_construction_memory(FormulaConstructionBudget& budget, std::uint64_t bytes) {
  if (!charge_fits(budget, bytes)) [[unlikely]] return construction_memory_refused(budget);
  return {};
}
FormulaCheck charge_nested_value_memory(FormulaConstructionBudget& budget, const FormulaValue& value);
// A value without texts or items costs 48 bytes; the rest are measured.
inline FormulaCheck charge_value_memory(FormulaConstructionBudget& budget, const FormulaValue& value) {
  if (std::holds_alternative<value::Text>(value) || std::holds_alternative<value::List>(value)) {
    return charge_nested_value_memory(budget, value);
  }
  return charge_construction_memory(budget, 48);
}

// A plain text value; more than 131,072 bytes is refused.
ValueResult make_text_value(std::string text);
FormulaCheck check_formula_list_length(std::size_t count);
FormulaCheck check_formula_text_length(std::size_t bytes);

// Appends the text form of `value`, charging each piece and refusing a text past 131,072 bytes.
FormulaCheck append_formula_value_text(std::string& text, const FormulaValue& value, FormulaConstructionBudget& budget);

// The text form of `value` on its own (the text reading of the built-in functions).
FormulaResult<std::string> formula_value_text(const FormulaValue& value, FormulaConstructionBudget& budget);

// Integral numbers as their exact integer digits, others as the shortest plain decimal that
// reads back; never an exponent. Not finite: "inf", "-inf", "NaN".
std::string formula_number_text(double number);

// Saturating helpers for the size sums.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out;
  return __builtin_add_overflow(a, b, &out) ? UINT64_MAX : out;
}
inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out;
  return __builtin_mul_overflow(a, b, &out) ? UINT64_MAX : out;
}

}  // namespace quorex::formula
