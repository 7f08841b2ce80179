#pragma once

// Regular expressions of the text functions: the pattern argument, translation of the
// formula syntax to RE2's, compilation into the per-evaluation cache, and the match and
// replacement loops with the formula language's empty-match rules. A pattern with a word
// boundary or the R flag is matched by ICU, under a time and stack limit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/engine/value_limits.h"

namespace re2 {
class RE2;
}

namespace quorex::formula {

struct IcuFormulaRegex;

// A compiled pattern: RE2 always checks the syntax and knows the groups; ICU matches when
// `icu` is set.
struct FormulaRegex {
  std::unique_ptr<const re2::RE2> re2;
  std::shared_ptr<const IcuFormulaRegex> icu;
};

// Compiled patterns of one formula evaluation, keyed by the exact pattern text.
using FormulaRegexCache = std::unordered_map<std::string, std::shared_ptr<const FormulaRegex>>;

// The argument's text form, at most 2,048 bytes.
FormulaResult<std::string> regex_pattern_text(const FormulaValue& pattern, FormulaConstructionBudget& budget);

// The RE2 form of a formula pattern, or the description of why it cannot have one.
Result<std::string> translate_formula_regex(std::string_view pattern);

// The ICU form, which spells out word boundaries, line ends, the dot, case folding and greed.
Result<std::string> translate_formula_regex_for_icu(std::string_view pattern);

// From the cache, or compiled and charged 524,288 + length + 112 bytes.
FormulaResult<const FormulaRegex*> compile_formula_regex(const std::string& pattern, FormulaConstructionBudget& budget,
                                                     FormulaRegexCache& cache);

// The matching operations fail with "formula-regex" when ICU's match outruns its limits.
FormulaResult<bool> formula_regex_is_match(const FormulaRegex& re, std::string_view text);

// The successive matches, left to right; `groups[0]` is the whole match, a group that took no
// part is a null view. Returning false stops the walk.
FormulaResult<void> for_each_formula_match(const FormulaRegex& re, std::string_view text,
                            const std::function<bool(const std::vector<std::string_view>& groups)>& visit);

FormulaResult<std::size_t> count_formula_matches(const FormulaRegex& re, std::string_view text, std::size_t cap);

// An upper bound of the replaced text's length; past 131,072 bytes "formula-text-limit".
FormulaResult<std::uint64_t> estimate_regex_replacement_length(const FormulaRegex& re, std::string_view text,
                                                               std::string_view replacement, bool all);

// The first match, or every match, replaced with `replacement` and its dollar references.
FormulaResult<std::string> formula_regex_replace(const FormulaRegex& re, std::string_view text, std::string_view replacement, bool all);

}  // namespace quorex::formula
