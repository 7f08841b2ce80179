/*
 * Gives a formula failure one shape, `FormulaError`, and keeps its codes, message builders and
 * limits in one place. A check calls a builder in `formula_errors`, may attach a node's span
 * through `with_span`, and `formula_error_result` turns the error into the cell's answer. When
 * another formula depends on that cell, `dependency_failed` takes the answer's `evaluation::Error`
 * and makes a `FormulaError` again, so a failure can pass along a chain of cells under its first
 * code. Codes and builders share names such as `cycle` and `regex`, so the two sets need separate
 * namespaces.
 */
#pragma once

// The one list of the formula engine's error codes, with their messages. Consumers switch on
// the code; the same code can come with several messages.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formula/evaluation_result.h"
#include "formula/source_span.h"

namespace quorex::formula {

// How every evaluation step fails.
struct FormulaError {
  // A string of its own, tested with `==` against the `error_code` constants; C++ can't use it as
  // a `switch` operand.
  std::string code;
  std::string message;
  std::optional<FormulaSourceSpan> span;  // where the failure belongs to one node
  // Spans count too: two errors with the same code and message differ when only one has a span, or
  // when the offsets differ.
  friend bool operator==(const FormulaError&, const FormulaError&) = default;
};

FormulaError new_formula_error(std::string_view code, std::string_view message);
// Takes the message by value, so text assembled at run time can be moved in; `new_formula_error`
// takes views of both parts.
FormulaError formula_error_with_message(std::string_view code, std::string message);
// Works on its own copy, so a caller must use the returned error: a variable passed in by copy
// stays without the span. It can wrap a builder directly, as in
// `with_span(formula_errors::division_by_zero(), span)`.
FormulaError with_span(FormulaError error, FormulaSourceSpan span);

// The cell's error result: the same code and message, and one diagnostic (severity error,
// the error's span, no suggestion) when the error has a span, none otherwise.
FormulaEvaluationResult formula_error_result(const FormulaError& error);

namespace error_code {

// Each spelling is "formula-" and the constant's name with hyphens for underscores. The text
// itself reaches the "code" key of an error result's JSON, so a changed spelling changes what
// readers of that JSON must match, even though the C++ still compiles.
inline constexpr std::string_view arity = "formula-arity";
inline constexpr std::string_view binding = "formula-binding";
inline constexpr std::string_view compare = "formula-compare";
inline constexpr std::string_view cycle = "formula-cycle";
inline constexpr std::string_view date_format = "formula-date-format";
inline constexpr std::string_view date_parse = "formula-date-parse";
inline constexpr std::string_view date_range = "formula-date-range";
inline constexpr std::string_view date_unit = "formula-date-unit";
inline constexpr std::string_view dependency_depth = "formula-dependency-depth";
inline constexpr std::string_view dependency_pending = "formula-dependency-pending";
inline constexpr std::string_view depth_limit = "formula-depth-limit";
inline constexpr std::string_view division_by_zero = "formula-division-by-zero";
inline constexpr std::string_view link_scheme = "formula-link-scheme";
inline constexpr std::string_view list_limit = "formula-list-limit";
inline constexpr std::string_view memory_limit = "formula-memory-limit";
inline constexpr std::string_view missing_definition = "formula-missing-definition";
inline constexpr std::string_view missing_property = "formula-missing-property";
inline constexpr std::string_view non_finite_number = "formula-non-finite-number";
inline constexpr std::string_view number_format = "formula-number-format";
inline constexpr std::string_view number_range = "formula-number-range";
inline constexpr std::string_view output_limit = "formula-output-limit";
inline constexpr std::string_view range_step = "formula-range-step";
inline constexpr std::string_view regex = "formula-regex";
inline constexpr std::string_view regex_limit = "formula-regex-limit";
inline constexpr std::string_view rollup_pending = "formula-rollup-pending";
inline constexpr std::string_view rollup_unavailable = "formula-rollup-unavailable";
inline constexpr std::string_view step_limit = "formula-step-limit";
inline constexpr std::string_view style_token = "formula-style-token";
inline constexpr std::string_view text_limit = "formula-text-limit";
inline constexpr std::string_view type = "formula-type";
inline constexpr std::string_view unavailable = "formula-unavailable";
inline constexpr std::string_view unknown_variable = "formula-unknown-variable";
inline constexpr std::string_view unsupported_function = "formula-unsupported-function";

}  // namespace error_code

// The engine's limits, as its messages name them.
inline constexpr std::size_t kFormulaDepthLimit = 64;
// Equal to `kFormulaDepthLimit` but independent of it: changing one leaves the other at 64.
inline constexpr std::size_t kFormulaDependencyDepthLimit = 64;
inline constexpr std::size_t kFormulaListLimit = 2048;
inline constexpr std::size_t kFormulaMemoryLimit = 4194304;
inline constexpr std::size_t kFormulaOutputLimit = 262144;
// The same number as `kFormulaMemoryLimit` (4 * 1024 * 1024), yet a separate constant, so a check
// has to name the limit it means.
inline constexpr std::size_t kFormulaDefinitionLimit = 4194304;
inline constexpr std::size_t kFormulaRegexLimit = 2048;
inline constexpr std::size_t kFormulaStepLimit = 50000;
inline constexpr std::size_t kFormulaTextLimit = 131072;

// One builder per message of the list; the caller adds a span where the check owns a node.
namespace formula_errors {

// `expected` is text and not a count, so it can hold a phrase for a range of arguments, while
// `received` is the plain number.
FormulaError arity(std::string_view function, std::string_view expected, std::size_t received);
FormulaError lets_arity();
// The span is a required argument here, as in `evaluation_depth` and `unknown_variable`, so these
// errors can't be built without naming a place in the source.
FormulaError binding_name(FormulaSourceSpan name);
FormulaError numbers_not_comparable();
FormulaError values_not_comparable();
// Takes a property id, as the two missing-property builders do, while the dependency and rollup
// builders take a display name. Both are plain string views, so the compiler won't notice when one
// is passed for the other.
FormulaError cycle(std::string_view property_id);
FormulaError date_parse();
FormulaError date_arithmetic_overflow();
FormulaError date_out_of_range();
FormulaError local_time_missing();
FormulaError timestamp_out_of_range();
FormulaError date_unit(std::string_view unit);
FormulaError dependency_depth();
// A pending result carries no code or diagnostics to hand on, so the name is the sole input;
// `dependency_failed` also needs the error.
FormulaError dependency_pending(std::string_view display_name);
// Keeps the dependency's code, and the span of its first diagnostic when it has one.
FormulaError dependency_failed(std::string_view display_name, const evaluation::Error& dependency);
FormulaError evaluation_depth(FormulaSourceSpan node);
FormulaError value_depth();
FormulaError division_by_zero();
FormulaError link_scheme_not_allowed();
FormulaError link_not_absolute();
// Pass the span when a list literal in the source is over the limit; a call without arguments
// passes `std::nullopt`.
FormulaError list_limit(std::optional<FormulaSourceSpan> list_literal = std::nullopt);
FormulaError memory_limit();
FormulaError missing_formula_property(std::string_view property_id);
FormulaError missing_definition(std::string_view display_name);
FormulaError missing_dependency_property(std::string_view dependency_id);
FormulaError non_finite_number(std::string_view label);
FormulaError number_format_decimals();
FormulaError integer_out_of_range();
FormulaError range_overflow();
FormulaError output_limit();
FormulaError range_step_zero();
FormulaError regex(std::string_view engine_description);
FormulaError regex_limit();
FormulaError rollup_pending(std::string_view display_name);
FormulaError rollup_unavailable(std::string_view display_name);
FormulaError step_limit();
FormulaError style_token(std::string_view token);
FormulaError text_limit();
FormulaError expected_number(std::string_view text);
FormulaError expected_number_compatible();
FormulaError expected_date_compatible();
FormulaError unavailable();
FormulaError unknown_variable(std::string_view name, FormulaSourceSpan node);
FormulaError unsupported_function(std::string_view name);

}  // namespace formula_errors

}  // namespace quorex::formula
