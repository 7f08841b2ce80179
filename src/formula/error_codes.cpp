/*
 * Builds the errors of the formula engine, pairing a stable code with a readable message and,
 * where the position is known, a source span. The named constructors go through two small helpers
 * that leave the span empty, and a few then attach one. The last step turns an error into an
 * evaluation result, where the span decides whether a diagnostic is included. Several constructors
 * share a code, so a caller that must tell them apart has only the message.
 */
#include "formula/error_codes.h"

#include <fmt/format.h>

namespace quorex::formula {

// For fixed messages; both views are copied, so they need not outlive the call.
FormulaError new_formula_error(std::string_view code, std::string_view message) {
  return {std::string(code), std::string(message), std::nullopt};
}

// For messages already built by the caller, which are moved in and not copied.
FormulaError formula_error_with_message(std::string_view code, std::string message) {
  return {std::string(code), std::move(message), std::nullopt};
}

// Replaces a span the error already had, so the last caller to set one wins.
FormulaError with_span(FormulaError error, FormulaSourceSpan span) {
  error.span = span;
  return error;
}

// The code and message are always carried over. A diagnostic needs a position, so an error without
// a span gives an empty list, and one with a span gives exactly one entry that repeats the code
// and message.
FormulaEvaluationResult formula_error_result(const FormulaError& error) {
  evaluation::Error out{error.code, error.message, {}};
  if (error.span) {
    out.diagnostics.push_back({error.code, FormulaDiagnosticSeverity::error, error.message, *error.span, std::nullopt});
  }
  return out;
}

namespace formula_errors {
namespace code = error_code;

// `expected` is text, not a number, so it can hold a range: "f", "1 or 2" and 3 give "f() expects
// 1 or 2 arguments; received 3".
FormulaError arity(std::string_view function, std::string_view expected, std::size_t received) {
  return formula_error_with_message(code::arity,
                                    fmt::format("{}() expects {} arguments; received {}", function, expected, received));
}
// Uses the arity code as well, but states the pairing rule in place of a count.
FormulaError lets_arity() {
  return new_formula_error(code::arity, "lets() requires name/value pairs followed by an expression");
}
// The span marks the name itself, not the whole binding call.
FormulaError binding_name(FormulaSourceSpan name) {
  return with_span(new_formula_error(code::binding, "Formula bindings require an identifier as their name"), name);
}
// Shares its code with the mismatch of types below; this one is for two numbers that have no order
// between them.
FormulaError numbers_not_comparable() { return new_formula_error(code::compare, "Numbers are not comparable"); }
FormulaError values_not_comparable() {
  return new_formula_error(code::compare, "Formula values of different types are not comparable");
}
// Carries the property's id, while the dependency errors further down carry a display name.
FormulaError cycle(std::string_view property_id) {
  return formula_error_with_message(code::cycle, fmt::format("Formula dependency cycle reached at {}", property_id));
}
FormulaError date_parse() { return new_formula_error(code::date_parse, "parseDate() expects ISO-8601 text"); }
// This error and the three after it share the date_range code and differ in their message alone.
FormulaError date_arithmetic_overflow() { return new_formula_error(code::date_range, "Date arithmetic overflowed"); }
FormulaError date_out_of_range() { return new_formula_error(code::date_range, "Date is outside the supported range"); }
FormulaError local_time_missing() { return new_formula_error(code::date_range, "Local date and time does not exist"); }
FormulaError timestamp_out_of_range() { return new_formula_error(code::date_range, "Timestamp is out of range"); }
FormulaError date_unit(std::string_view unit) {
  return formula_error_with_message(code::date_unit, fmt::format("Unsupported date unit: {}", unit));
}
// Limits the chain of formula properties that read one another. It has its own code, apart from
// the depth_limit code used for nesting within a formula or value.
FormulaError dependency_depth() {
  return formula_error_with_message(
      code::dependency_depth,
      fmt::format("Formula dependency chain exceeds the {} property limit", kFormulaDependencyDepthLimit));
}
// Pending has a code of its own, so a caller can tell a result that is not there yet from a
// dependency that failed.
FormulaError dependency_pending(std::string_view display_name) {
  return formula_error_with_message(code::dependency_pending,
                                    fmt::format("Formula dependency {} is still pending", display_name));
}
// Keeps the dependency's code, so the root cause can still be recognized at the end of a chain.
// The message gains one prefix per link: a division by zero in B read by A becomes "Formula
// dependency B failed: Formula cannot divide by zero", and a reader of A puts "Formula dependency
// A failed: " in front of that.
FormulaError dependency_failed(std::string_view display_name, const evaluation::Error& dependency) {
  FormulaError out = formula_error_with_message(
      dependency.code, fmt::format("Formula dependency {} failed: {}", display_name, dependency.message));
  // The span is taken from the dependency's first diagnostic, so it is the position recorded with
  // that error. Without diagnostics the new error has no span either.
  if (!dependency.diagnostics.empty()) out.span = dependency.diagnostics.front().span;
  return out;
}
// Same code and limit as value_depth, but raised for a node of the formula, so it can point at the
// source.
FormulaError evaluation_depth(FormulaSourceSpan node) {
  return with_span(formula_error_with_message(
                       code::depth_limit, fmt::format("Formula exceeded the {} level depth limit", kFormulaDepthLimit)),
                   node);
}
FormulaError value_depth() {
  return formula_error_with_message(code::depth_limit,
                                    fmt::format("Formula value exceeds the {} level depth limit", kFormulaDepthLimit));
}
FormulaError division_by_zero() { return new_formula_error(code::division_by_zero, "Formula cannot divide by zero"); }
// Both link errors use the link_scheme code: this one for a scheme that is refused, the next for a
// link that does not parse as an absolute URL of an accepted kind.
FormulaError link_scheme_not_allowed() {
  return new_formula_error(code::link_scheme, "Formula link scheme is not allowed");
}
FormulaError link_not_absolute() {
  return new_formula_error(code::link_scheme, "Formula links require an absolute http(s), mailto, or quorex URL");
}
// The span is assigned directly because it may be absent: a list that is too long may come from a
// literal in the source or from a computed value.
FormulaError list_limit(std::optional<FormulaSourceSpan> list_literal) {
  FormulaError out = formula_error_with_message(
      code::list_limit, fmt::format("Formula list exceeds the {} item limit", kFormulaListLimit));
  out.span = list_literal;
  return out;
}
// Names the default limit. For a budget with another limit, construction_memory_refused reports
// the actual figure under the same code.
FormulaError memory_limit() {
  return formula_error_with_message(
      code::memory_limit,
      fmt::format("Formula exceeded the {} byte construction memory limit", kFormulaMemoryLimit));
}
// A formula property that is not found and one without a definition share the missing_definition
// code. A dependency that is not found has missing_property instead.
FormulaError missing_formula_property(std::string_view property_id) {
  return formula_error_with_message(code::missing_definition,
                                    fmt::format("Formula property was not found: {}", property_id));
}
FormulaError missing_definition(std::string_view display_name) {
  return formula_error_with_message(code::missing_definition,
                                    fmt::format("Formula {} has no definition", display_name));
}
FormulaError missing_dependency_property(std::string_view dependency_id) {
  return formula_error_with_message(code::missing_property,
                                    fmt::format("Formula dependency property was not found: {}", dependency_id));
}
// `label` opens the sentence, so it should read as its subject, such as a function name.
FormulaError non_finite_number(std::string_view label) {
  return formula_error_with_message(code::non_finite_number, fmt::format("{} produced a non-finite number", label));
}
// The bounds 0 and 15 are written into the text, so a change to the accepted range has to be made
// here too. Messages formatted from a limit constant follow it by themselves.
FormulaError number_format_decimals() {
  return new_formula_error(code::number_format, "formatNumber() decimals must be an integer from 0 through 15");
}
FormulaError integer_out_of_range() {
  return new_formula_error(code::number_range, "Formula integer is outside the supported range");
}
FormulaError range_overflow() { return new_formula_error(code::number_range, "range() overflowed"); }
// The output limit has its own constant and code, separate from text_limit, which is for a single
// text.
FormulaError output_limit() {
  return formula_error_with_message(code::output_limit,
                                    fmt::format("Formula output exceeds the {} byte limit", kFormulaOutputLimit));
}
FormulaError range_step_zero() { return new_formula_error(code::range_step, "range() step cannot be zero"); }
FormulaError regex(std::string_view engine_description) {
  return formula_error_with_message(code::regex,
                                    fmt::format("Invalid or too complex regular expression: {}", engine_description));
}
// Concerns the length of the pattern in bytes; a pattern the engine itself rejects is reported by
// regex above.
FormulaError regex_limit() {
  return formula_error_with_message(
      code::regex_limit, fmt::format("Regular expression exceeds the {} byte limit", kFormulaRegexLimit));
}
// As with formula dependencies, a rollup that is still pending and one that is unavailable have
// separate codes.
FormulaError rollup_pending(std::string_view display_name) {
  return formula_error_with_message(code::rollup_pending, fmt::format("Rollup dependency {} is pending", display_name));
}
FormulaError rollup_unavailable(std::string_view display_name) {
  return formula_error_with_message(code::rollup_unavailable,
                                    fmt::format("Rollup dependency {} is unavailable", display_name));
}
FormulaError step_limit() {
  return formula_error_with_message(
      code::step_limit, fmt::format("Formula exceeded the {} evaluation step limit", kFormulaStepLimit));
}
FormulaError style_token(std::string_view token) {
  return formula_error_with_message(code::style_token, fmt::format("Unsupported Formula style token: {}", token));
}
FormulaError text_limit() {
  return formula_error_with_message(code::text_limit,
                                    fmt::format("Formula text exceeds the {} byte limit", kFormulaTextLimit));
}
FormulaError expected_number(std::string_view text) {
  // The quoted text with the escapes of the readers' messages, without their "string " word.
  std::string quoted = json::describe_string(text).substr(std::string_view("string ").size());
  return formula_error_with_message(code::type, "Expected a number; received " + quoted);
}
// Shares the type code with expected_number, but names no value, as does the date variant below.
FormulaError expected_number_compatible() { return new_formula_error(code::type, "Expected a number-compatible value"); }
FormulaError expected_date_compatible() { return new_formula_error(code::type, "Expected a date-compatible value"); }
FormulaError unavailable() { return new_formula_error(code::unavailable, "Formula result could not be resolved"); }
FormulaError unknown_variable(std::string_view name, FormulaSourceSpan node) {
  return with_span(formula_error_with_message(code::unknown_variable, fmt::format("Unknown Formula variable: {}", name)),
                   node);
}
// Sets no span, unlike unknown_variable. A caller that knows the position has to add it using
// with_span, or the result carries no diagnostic.
FormulaError unsupported_function(std::string_view name) {
  return formula_error_with_message(code::unsupported_function, fmt::format("Unsupported Formula function: {}", name));
}

}  // namespace formula_errors
}  // namespace quorex::formula
