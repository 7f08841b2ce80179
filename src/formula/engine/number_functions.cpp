// The number functions: one-argument maths, round, toNumber, the aggregates, min and max,
// range, formatNumber and the two constants.

#include <charconv>
#include <cmath>

#include "formula/engine/arguments.h"
#include "formula/engine/builtins.h"
#include "formula/engine/stable_merge_sort.h"

namespace quorex::formula {

namespace {

using MathFn = double (*)(double);

// Looks at the sign bit, so zero gives 1 and negative zero gives -1; NaN comes back as it is.
double sign(double x) {
  if (std::isnan(x)) return x;
  return std::signbit(x) ? -1.0 : 1.0;
}

// Gives null for a name not in the table, which call_number_function takes as the sign to go on to
// its other names.
MathFn one_argument_function(std::string_view name) {
  static const std::pair<std::string_view, MathFn> table[] = {
      {"abs", [](double x) { return std::fabs(x); }},   {"ceil", [](double x) { return std::ceil(x); }},
      {"floor", [](double x) { return std::floor(x); }}, {"sqrt", [](double x) { return std::sqrt(x); }},
      {"cbrt", [](double x) { return std::cbrt(x); }},   {"exp", [](double x) { return std::exp(x); }},
      {"ln", [](double x) { return std::log(x); }},      {"log10", [](double x) { return std::log10(x); }},
      {"log2", [](double x) { return std::log2(x); }},   {"sign", sign},
  };
  for (const auto& [n, f] : table) {
    if (n == name) return f;
  }
  return nullptr;
}

ValueResult round(BuiltinArguments& args) {
  double x = QX_TRY(number_argument(args[0]));
  std::int64_t places = args.size() > 1 ? QX_TRY(integer_argument(args[1])) : 0;
  // Places beyond 15 either way act as 15, which keeps the power of ten finite and above zero.
  places = std::max<std::int64_t>(-15, std::min<std::int64_t>(15, places));
  double m = std::pow(10.0, static_cast<double>(places));
  return finite_number(std::round(x * m) / m, "round");
}

// Flattens the arguments into one run of numbers, opening lists one level: 1, [2, 3] gives 1, 2,
// 3. An item inside a list goes to number_argument as it is, and the first that fails ends the
// whole collection. Each number is charged 8 before it is stored.
FormulaResult<std::vector<double>> collect_numbers(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<double> out;
  for (const auto& arg : args) {
    if (const auto* list = std::get_if<value::List>(&arg)) {
      QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(8, list->items.size())));
      for (const auto& item : list->items) out.push_back(QX_TRY(number_argument(item)));
    } else {
      QX_TRY_VOID(charge_construction_memory(ctx.budget, 8));
      out.push_back(QX_TRY(number_argument(arg)));
    }
  }
  return out;
}

ValueResult aggregate(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<double> numbers = QX_TRY(collect_numbers(args, ctx));
  // Reached without arguments or when every argument is an empty list. A sum of nothing is 0,
  // while a mean or median of nothing is an empty value; returning here also keeps the code below
  // from dividing by zero or indexing an empty vector.
  if (numbers.empty()) {
    if (name == "sum") return FormulaValue{value::Number{0}};
    return FormulaValue{};
  }
  if (name == "median") {
    stable_merge_sort(numbers, [](double a, double b) { return a < b; });
    std::size_t mid = numbers.size() / 2;
    // An odd count takes the middle number and an even one the mean of the two in the middle: 4,
    // 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
    double m = numbers.size() % 2 ? numbers[mid] : (numbers[mid - 1] + numbers[mid]) * 0.5;
    return finite_number(m, name);
  }
  // Negative zero leaves whatever is added to it unchanged, so a sum of negative zeros alone keeps
  // its sign; starting from 0.0 would lose it.
  double sum = -0.0;
  for (double n : numbers) sum += n;
  if (name == "sum") return finite_number(sum, name);
  return finite_number(sum / static_cast<double>(numbers.size()), name);
}

// Unlike the aggregates it doesn't open lists: each argument has to be a number in itself.
ValueResult min_max(std::string_view name, BuiltinArguments& args) {
  bool is_min = name == "min";
  double running = 0;
  bool first = true;
  for (const auto& arg : args) {
    double n = QX_TRY(number_argument(arg));
    if (first) {
      running = n;
      // A NaN gives way to whatever follows it, and a later NaN loses both comparisons below, so
      // NaN is the outcome only when every number is NaN.
      first = false;
    } else if (std::isnan(running)) {
      running = n;
    } else if (is_min ? n < running : n > running) {
      running = n;
    }
  }
  return finite_number(running, name);
}

// The end is left out: 0 to 5 by 2 gives 0, 2, 4, and 3 to 0 by -1 gives 3, 2, 1. A step that
// points away from the end gives an empty list.
ValueResult range(BuiltinArguments& args, BuiltinContext& ctx) {
  double start = QX_TRY(number_argument(args[0]));
  double end = QX_TRY(number_argument(args[1]));
  double step = args.size() > 2 ? QX_TRY(number_argument(args[2])) : 1.0;
  if (step == 0) return fail(formula_errors::range_step_zero());
  std::vector<FormulaValue> items;
  double current = start;
  while ((step > 0 && current < end) || (!(step > 0) && current > end)) {
    // This also ends a loop whose step is too small to change current, as when 1 is added to 1e16.
    if (items.size() >= kFormulaListLimit) return fail(formula_errors::list_limit());
    QX_TRY_VOID(charge_construction_memory(ctx.budget, 48));
    items.push_back(QX_TRY(finite_number(current, "range")));
    current += step;
    // An overflow is reported as an error of its own, even where the infinite value would have
    // ended the loop.
    if (!std::isfinite(current)) return fail(formula_errors::range_overflow());
  }
  return FormulaValue{value::List{std::move(items)}};
}

ValueResult format_number(BuiltinArguments& args, BuiltinContext& ctx) {
  double x = QX_TRY(number_argument(args[0]));
  if (args.size() < 2) return make_text_value(formula_number_text(x));
  double decimals = QX_TRY(number_argument(args[1]));
  // Written as a negated range so that NaN is refused as well; the second test refuses fractions
  // such as 2.5.
  if (!(decimals >= 0 && decimals <= 15) || std::trunc(decimals) != decimals) {
    return fail(formula_errors::number_format_decimals());
  }
  QX_TRY_VOID(charge_construction_memory(ctx.budget, 64));
  if (!std::isfinite(x)) return make_text_value(formula_number_text(x));
  // Large enough for any finite number: at most 309 digits before the point, 15 after it, a sign
  // and the point make 326 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, static_cast<int>(decimals));
  // to_chars writes no terminating null, so the end pointer sets the length.
  return make_text_value(std::string(buf, r.ptr));
}

}  // namespace

std::optional<ValueResult> call_number_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx) {
  if (MathFn f = one_argument_function(name)) {
    return [&]() -> ValueResult { return finite_number(f(QX_TRY(number_argument(args[0]))), name); }();
  }
  if (name == "round") return round(args);
  if (name == "toNumber") {
    return [&]() -> ValueResult {
      // A date counts as its start value here only; the other functions hand their arguments
      // straight to number_argument.
      if (const auto* date = std::get_if<value::Date>(&args[0])) {
        return finite_number(static_cast<double>(date->start), name);
      }
      return finite_number(QX_TRY(number_argument(args[0])), name);
    }();
  }
  if (name == "sum" || name == "mean" || name == "median") return aggregate(name, args, ctx);
  if (name == "min" || name == "max") return min_max(name, args);
  if (name == "range") return range(args, ctx);
  if (name == "formatNumber") return format_number(args, ctx);
  if (name == "pi") return finite_number(3.141592653589793, name);
  if (name == "e") return finite_number(2.718281828459045, name);
  return std::nullopt;
}

}  // namespace quorex::formula
