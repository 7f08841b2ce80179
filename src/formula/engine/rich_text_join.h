#pragma once

// Joining two values as text with their styled runs kept, and laying a style over a run.

#include <optional>

#include "formula/engine/value_limits.h"
#include "formula/rich_text.h"

namespace quorex::formula {

// The text forms of both values joined; spans are kept when either side is rich text.
ValueResult concatenate_formula_text(const FormulaValue& left, const FormulaValue& right,
                                     FormulaConstructionBudget& budget);

// Flags on in either style; the new colours where it has them.
FormulaRichTextStyle merge_span_style(const std::optional<FormulaRichTextStyle>& present,
                                      const FormulaRichTextStyle& added);

}  // namespace quorex::formula
