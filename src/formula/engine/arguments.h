#pragma once

// The argument readings every built-in function shares, and the finiteness check of results.

#include <cstdint>
#include <string>
#include <vector>

#include "formula/engine/value_limits.h"

namespace quorex::formula {

// Empty 0, booleans 1 and 0, texts parsed after trimming White_Space; dates and lists refused.
FormulaResult<double> number_argument(const FormulaValue& value);
// The number reading truncated toward zero; magnitudes above 2^63 refused, NaN is 0.
FormulaResult<std::int64_t> integer_argument(const FormulaValue& value);
// Empty: no items; a list: its items; anything else: itself as the one item (48 bytes).
FormulaResult<std::vector<FormulaValue>> list_argument(FormulaValue value, FormulaConstructionBudget& budget);
// A finite number as milliseconds, a date as itself.
FormulaResult<value::Date> date_argument(const FormulaValue& value);
FormulaResult<std::string> text_argument(const FormulaValue& value, FormulaConstructionBudget& budget);

ValueResult finite_number(double number, std::string_view label);

// A position against n items: negative counts from the end (at least 0), others at most n.
std::size_t resolve_formula_position(std::int64_t position, std::size_t n);

// Parses the decimal forms the number reading accepts (no trimming).
std::optional<double> parse_formula_number(std::string_view text);

}  // namespace quorex::formula
