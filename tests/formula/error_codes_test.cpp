/*
 * Calls the factories that describe formula failures and compares the code, message and span of
 * each error with literal values, then passes the error through formula_error_result. A table
 * drives this, so one loop applies the same checks to each row. The span decides the shape of the
 * result: with one, a single diagnostic repeats the code and message; without one, the diagnostics
 * stay empty. A second test follows that difference into the JSON text.
 */
#include <gtest/gtest.h>

#include "formula/error_codes.h"

namespace quorex::formula {
namespace {

namespace e = formula_errors;

// The messages are written out in full, so both the wording and the limits quoted in it, such as
// 2048 items or 4194304 bytes, are fixed here; changing either means changing a row.
TEST(FormulaErrorCodes, EachMessageWithItsCodeAndSpan) {
  // The factories that take a span must hand it back unchanged. list_limit appears in the table
  // both with and without it.
  FormulaSourceSpan node{4, 9};
  // Its span {2, 5} differs from node's {4, 9}, so the dependency_failed row shows where the outer
  // error gets its position: from the inner diagnostic. The code is inherited as well, while the
  // message gains the prefix "Formula dependency Total failed: ".
  evaluation::Error failed_dependency{"formula-division-by-zero", "Formula cannot divide by zero",
                                      {{"formula-division-by-zero", FormulaDiagnosticSeverity::error,
                                        "Formula cannot divide by zero", {2, 5}, std::nullopt}}};
  // An empty span is itself an expectation: the factory must give no position, and the loop then
  // requires a result without diagnostics.
  struct Case {
    FormulaError error;
    std::string_view code;
    std::string message;
    std::optional<FormulaSourceSpan> span;
  };
  // Several codes cover more than one message, formula-date-range four of them, so the loop labels
  // failures with the message instead. In the first expected_number row the received text holds a
  // quote, a backslash and a newline, and comes out quoted and escaped.
  std::vector<Case> cases = {
      {e::arity("left", "2", 3), "formula-arity", "left() expects 2 arguments; received 3", {}},
      {e::lets_arity(), "formula-arity", "lets() requires name/value pairs followed by an expression", {}},
      {e::binding_name(node), "formula-binding", "Formula bindings require an identifier as their name", node},
      {e::numbers_not_comparable(), "formula-compare", "Numbers are not comparable", {}},
      {e::values_not_comparable(), "formula-compare", "Formula values of different types are not comparable", {}},
      {e::cycle("p-1"), "formula-cycle", "Formula dependency cycle reached at p-1", {}},
      {e::date_parse(), "formula-date-parse", "parseDate() expects ISO-8601 text", {}},
      {e::date_arithmetic_overflow(), "formula-date-range", "Date arithmetic overflowed", {}},
      {e::date_out_of_range(), "formula-date-range", "Date is outside the supported range", {}},
      {e::local_time_missing(), "formula-date-range", "Local date and time does not exist", {}},
      {e::timestamp_out_of_range(), "formula-date-range", "Timestamp is out of range", {}},
      {e::date_unit("fortnights"), "formula-date-unit", "Unsupported date unit: fortnights", {}},
      {e::dependency_depth(), "formula-dependency-depth", "Formula dependency chain exceeds the 64 property limit", {}},
      {e::dependency_pending("Total"), "formula-dependency-pending", "Formula dependency Total is still pending", {}},
      {e::dependency_failed("Total", failed_dependency), "formula-division-by-zero",
       "Formula dependency Total failed: Formula cannot divide by zero", FormulaSourceSpan{2, 5}},
      {e::evaluation_depth(node), "formula-depth-limit", "Formula exceeded the 64 level depth limit", node},
      {e::value_depth(), "formula-depth-limit", "Formula value exceeds the 64 level depth limit", {}},
      {e::division_by_zero(), "formula-division-by-zero", "Formula cannot divide by zero", {}},
      {e::link_scheme_not_allowed(), "formula-link-scheme", "Formula link scheme is not allowed", {}},
      {e::link_not_absolute(), "formula-link-scheme",
       "Formula links require an absolute http(s), mailto, or quorex URL", {}},
      {e::list_limit(node), "formula-list-limit", "Formula list exceeds the 2048 item limit", node},
      {e::list_limit(), "formula-list-limit", "Formula list exceeds the 2048 item limit", {}},
      {e::memory_limit(), "formula-memory-limit", "Formula exceeded the 4194304 byte construction memory limit", {}},
      {e::missing_formula_property("p-2"), "formula-missing-definition", "Formula property was not found: p-2", {}},
      {e::missing_definition("Total"), "formula-missing-definition", "Formula Total has no definition", {}},
      {e::missing_dependency_property("p-3"), "formula-missing-property",
       "Formula dependency property was not found: p-3", {}},
      {e::non_finite_number("power"), "formula-non-finite-number", "power produced a non-finite number", {}},
      {e::number_format_decimals(), "formula-number-format",
       "formatNumber() decimals must be an integer from 0 through 15", {}},
      {e::integer_out_of_range(), "formula-number-range", "Formula integer is outside the supported range", {}},
      {e::range_overflow(), "formula-number-range", "range() overflowed", {}},
      {e::output_limit(), "formula-output-limit", "Formula output exceeds the 262144 byte limit", {}},
      {e::range_step_zero(), "formula-range-step", "range() step cannot be zero", {}},
      {e::regex("missing )"), "formula-regex", "Invalid or too complex regular expression: missing )", {}},
      {e::regex_limit(), "formula-regex-limit", "Regular expression exceeds the 2048 byte limit", {}},
      {e::rollup_pending("Sum"), "formula-rollup-pending", "Rollup dependency Sum is pending", {}},
      {e::rollup_unavailable("Sum"), "formula-rollup-unavailable", "Rollup dependency Sum is unavailable", {}},
      {e::step_limit(), "formula-step-limit", "Formula exceeded the 50000 evaluation step limit", {}},
      {e::style_token("blink"), "formula-style-token", "Unsupported Formula style token: blink", {}},
      {e::text_limit(), "formula-text-limit", "Formula text exceeds the 131072 byte limit", {}},
      {e::expected_number("a\"b\\c\n"), "formula-type", R"(Expected a number; received "a\"b\\c\n")", {}},
      {e::expected_number_compatible(), "formula-type", "Expected a number-compatible value", {}},
      {e::expected_date_compatible(), "formula-type", "Expected a date-compatible value", {}},
      {e::unavailable(), "formula-unavailable", "Formula result could not be resolved", {}},
      {e::unknown_variable("x", node), "formula-unknown-variable", "Unknown Formula variable: x", node},
      {e::unsupported_function("sume"), "formula-unsupported-function", "Unsupported Formula function: sume", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code, c.code);
    EXPECT_EQ(c.error.message, c.message);
    EXPECT_EQ(c.error.span, c.span) << c.message;

    // The cell's result: one diagnostic with the same code and message when there is a span.
    FormulaEvaluationResult result = formula_error_result(c.error);
    // std::get throws unless the result holds an Error, so a result in another state stops the
    // test here.
    const auto& error = std::get<evaluation::Error>(result);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.message, c.message);
    if (c.span) {
      // An ASSERT rather than an EXPECT, because the next check reads element 0 and must not run
      // on an empty list. It returns from the test, so later rows are not reached after a failure.
      ASSERT_EQ(error.diagnostics.size(), 1u) << c.message;
      EXPECT_EQ(error.diagnostics[0],
                (FormulaDiagnostic{std::string(c.code), FormulaDiagnosticSeverity::error, c.message, *c.span,
                                   std::nullopt}));
    } else {
      EXPECT_TRUE(error.diagnostics.empty()) << c.message;
    }
  }
}

TEST(FormulaErrorCodes, AnErrorWithoutSpanIsWrittenWithoutDiagnostics) {
  // With no span the diagnostics member is absent altogether, not written as an empty array.
  EXPECT_EQ(to_json_text(formula_error_result(formula_errors::output_limit())),
            R"({"status":"error","code":"formula-output-limit","message":"Formula output exceeds the 262144 byte limit"})");
  // The code and message appear twice, once on the error and once in its diagnostic, which adds
  // the severity and writes the span {0, 1} as start and end. The unset suggestion is left out.
  EXPECT_EQ(to_json_text(formula_error_result(formula_errors::unknown_variable("x", {0, 1}))),
            R"({"status":"error","code":"formula-unknown-variable","message":"Unknown Formula variable: x",)"
            R"("diagnostics":[{"code":"formula-unknown-variable","severity":"error",)"
            R"("message":"Unknown Formula variable: x","span":{"start":0,"end":1}}]})");
}

}  // namespace
}  // namespace quorex::formula
