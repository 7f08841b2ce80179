/*
 * Turns the dynamically typed values a call receives into the plain C++ types a function body
 * works with, or into a formula error where a value has no such reading. Integers build on the
 * number reading, which itself builds on the text parser, so empty values, booleans and texts all
 * reach an integer by one path. Dates take a separate, stricter path that refuses texts, even
 * numeric ones. Nothing here keeps state between calls.
 */
#include "formula/engine/arguments.h"

#include <charconv>
#include <cmath>

#include "core/unicode.h"

namespace quorex::formula {

namespace {

// Lowers only `a`, so `b` has to be passed in lower case already.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> parse_formula_number(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
    return negative ? -INFINITY : INFINITY;
  }
  if (ascii_iequals(body, "nan")) return NAN;
  // Checks the whole shape before converting. Digits on one side of the point are enough: "5." and
  // ".5" pass, while "." and "1e" do not.
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double out = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), out, std::chars_format::general);
  // An exponent too large or too small is still a number: "1e999" reads as infinity instead of
  // failing.
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow and underflow.
    out = std::strtod(std::string(body).c_str(), nullptr);
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -out : out;
}

FormulaResult<double> number_argument(const FormulaValue& value) {
  switch (value.index()) {
    // The cases are positions in the variant, so they must follow the order of its alternatives.
    case 0: return 0.0;
    case 1: return std::get<value::Boolean>(value).value ? 1.0 : 0.0;
    case 2: return std::get<value::Number>(value).value;
    case 3: {
      const std::string& text = std::get<value::Text>(value).value;
      if (auto n = parse_formula_number(trim_unicode_space(text))) return *n;
      return fail(formula_errors::expected_number(text));
    }
    default: return fail(formula_errors::expected_number_compatible());
  }
}

FormulaResult<std::int64_t> integer_argument(const FormulaValue& value) {
  double n = QX_TRY(number_argument(value));
  // Has to precede the range test: comparisons with NaN are false, and casting it to an integer is
  // undefined.
  if (std::isnan(n)) return 0;
  constexpr double two63 = 9223372036854775808.0;
  if (std::fabs(n) > two63) return fail(formula_errors::integer_out_of_range());
  double t = std::trunc(n);
  // Exactly 2^63 passes the test above but does not fit, so it saturates; -2^63 fits as it is.
  if (t >= two63) return INT64_MAX;
  return static_cast<std::int64_t>(t);
}

FormulaResult<std::vector<FormulaValue>> list_argument(FormulaValue value, FormulaConstructionBudget& budget) {
  if (std::holds_alternative<value::Empty>(value)) return std::vector<FormulaValue>{};
  if (auto* list = std::get_if<value::List>(&value)) return std::move(list->items);
  QX_TRY_VOID(charge_construction_memory(budget, 48));
  std::vector<FormulaValue> out;
  out.push_back(std::move(value));
  return out;
}

FormulaResult<value::Date> date_argument(const FormulaValue& value) {
  if (const auto* date = std::get_if<value::Date>(&value)) return *date;
  if (const auto* number = std::get_if<value::Number>(&value)) {
    double n = number->value;
    // Infinities and NaN fall through to the error. Finite numbers beyond 64 bits are clamped
    // here, whereas integer_argument refuses them.
    if (std::isfinite(n)) {
      double t = std::trunc(n);
      std::int64_t ms;
      if (t >= 9223372036854775808.0) {
        ms = INT64_MAX;
      } else if (t <= -9223372036854775808.0) {
        ms = INT64_MIN;
      } else {
        ms = static_cast<std::int64_t>(t);
      }
      return value::Date{ms, std::nullopt, true};
    }
  }
  return fail(formula_errors::expected_date_compatible());
}

FormulaResult<std::string> text_argument(const FormulaValue& value, FormulaConstructionBudget& budget) {
  return formula_value_text(value, budget);
}

std::size_t resolve_formula_position(std::int64_t position, std::size_t n) {
  if (position < 0) {
    // INT64_MIN cannot be negated, so its magnitude is written out. With 5 items, -2 gives 3, -9
    // gives 0 and 9 gives 5.
    std::uint64_t back = position == INT64_MIN ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(-position);
    return back > n ? 0 : n - static_cast<std::size_t>(back);
  }
  return std::min(static_cast<std::size_t>(position), n);
}

ValueResult finite_number(double number, std::string_view label) {
  // The number reading lets "inf" and "nan" through; a result passed here cannot carry them on.
  if (!std::isfinite(number)) return fail(formula_errors::non_finite_number(label));
  return FormulaValue{value::Number{number}};
}

}  // namespace quorex::formula
