#pragma once

// Translation of the formula pattern syntax into RE2's, and into ICU's for the patterns that
// RE2 cannot match.

#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex::formula {

struct FormulaRegexSyntax {
  std::string re2;
  bool needs_icu = false;  // a word boundary or the R flag
};

Result<FormulaRegexSyntax> translate_formula_regex_syntax(std::string_view pattern);

}  // namespace quorex::formula
