/*
 * Finds a function by name in a fixed table, checks its argument count and passes the call to the
 * family of bodies that answers the name. Families are tried in order until one returns a result,
 * and the position of that family is remembered per function, so later calls try it first. The
 * memory is one process-wide index, built on first use, in which only the atomic family numbers
 * change afterwards. Callers that have already done the lookup and the count check can enter at
 * evaluate_known_builtin, which repeats neither.
 */
#include "formula/engine/builtins.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include <boost/unordered/unordered_flat_map.hpp>

namespace quorex::formula {

namespace {

constexpr std::optional<std::size_t> kNoMax = std::nullopt;

// Each row is a name, its minimum and its maximum count. The row number doubles as the function's
// identity: the name index and the remembered families both use it.
constexpr BuiltinFunction kBuiltins[] = {
    {"if", 3, 3},           {"ifs", 3, kNoMax},        {"empty", 1, 1},         {"let", 3, 3},
    {"lets", 3, kNoMax},    {"format", 1, 1},          {"length", 1, 1},        {"lower", 1, 1},
    {"upper", 1, 1},        {"trim", 1, 1},            {"replace", 3, 3},       {"replaceAll", 3, 3},
    {"contains", 2, 2},     {"startsWith", 2, 2},      {"endsWith", 2, 2},      {"repeat", 2, 2},
    {"substring", 2, 3},    {"split", 2, 2},           {"test", 2, 2},          {"match", 2, 2},
    {"abs", 1, 1},          {"ceil", 1, 1},            {"floor", 1, 1},         {"round", 1, 2},
    {"sqrt", 1, 1},         {"cbrt", 1, 1},            {"exp", 1, 1},           {"ln", 1, 1},
    {"log10", 1, 1},        {"log2", 1, 1},            {"sign", 1, 1},          {"toNumber", 1, 1},
    {"sum", 1, kNoMax},     {"mean", 1, kNoMax},       {"median", 1, kNoMax},   {"range", 2, 3},
    {"formatNumber", 1, 2}, {"min", 1, kNoMax},        {"max", 1, kNoMax},      {"pi", 0, 0},
    {"e", 0, 0},            {"now", 0, 0},             {"today", 0, 0},         {"parseDate", 1, 1},
    {"dateAdd", 3, 3},      {"dateSubtract", 3, 3},    {"dateBetween", 3, 3},   {"dateRange", 2, 2},
    {"dateStart", 1, 1},    {"dateEnd", 1, 1},         {"formatDate", 2, 2},    {"timestamp", 1, 1},
    {"fromTimestamp", 1, 1}, {"minute", 1, 1},         {"hour", 1, 1},          {"day", 1, 1},
    {"week", 1, 1},         {"month", 1, 1},           {"year", 1, 1},          {"first", 1, 1},
    {"last", 1, 1},         {"at", 2, 2},              {"slice", 2, 3},         {"concat", 1, kNoMax},
    {"unique", 1, 1},       {"reverse", 1, 1},         {"sort", 1, 1},          {"join", 2, 2},
    {"map", 2, 2},          {"filter", 2, 2},          {"find", 2, 2},          {"findIndex", 2, 2},
    {"some", 2, 2},         {"every", 2, 2},           {"flat", 1, 1},          {"link", 2, 2},
    {"style", 2, kNoMax},   {"unstyle", 1, 1},
};
static_assert(std::size(kBuiltins) == 78);


using Family = std::optional<ValueResult> (*)(std::string_view, BuiltinArguments&, BuiltinContext&);
// The remembered number is a position in this array. An error counts as an answer; only an empty
// optional passes the name on to the next family.
constexpr Family kFamilies[] = {call_text_function, call_number_function, call_list_function, call_date_function,
                                call_link_style_function};

// A name's length with its first and last eight bytes: the names are short, so this tells
// them apart without a pass over each; the table mixes the bits.
struct NameHash {
  // Up to eight bytes, head and tail both hold the whole name. "dateSubtract" gives "dateSubt" and
  // "Subtract". Long names that differ only in the middle collide, which costs time but not
  // correctness, since the map still compares the keys.
  std::size_t operator()(std::string_view name) const noexcept {
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (name.empty()) return 0;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    std::memcpy(&head, name.data(), n);
    std::memcpy(&tail, name.data() + name.size() - n, n);
    return static_cast<std::size_t>(head * 0x9E3779B97F4A7C15ull ^ (tail + name.size()));
  }
};

// Each name's place in the table, and the family that answered it first (-1 until then).
struct BuiltinIndex {
  boost::unordered_flat_map<std::string_view, std::size_t, NameHash> places;
  // Relaxed order is enough for these, because a number guards no other data. A thread that still
  // sees -1 just repeats the search.
  std::array<std::atomic<int>, std::size(kBuiltins)> families;

  BuiltinIndex() {
    for (std::size_t i = 0; i < std::size(kBuiltins); ++i) {
      places.emplace(kBuiltins[i].name, i);
      families[i].store(-1, std::memory_order_relaxed);
    }
  }
};

BuiltinIndex& builtin_index() {
  // The language runs this initialisation once, even when several threads arrive together.
  static BuiltinIndex index;
  return index;
}

}  // namespace

std::span<const BuiltinFunction> builtin_functions() { return kBuiltins; }

const BuiltinFunction* find_builtin_function(std::string_view name) {
  const auto& places = builtin_index().places;
  auto found = places.find(name);
  // Points into the table itself, which evaluate_known_builtin needs to recover the row number.
  return found != places.end() ? &kBuiltins[found->second] : nullptr;
}

FormulaCheck check_builtin_arity(std::string_view name, std::size_t count, std::size_t min,
                                 std::optional<std::size_t> max) {
  // On failure the expected count is worded by the shape of the range: 3 and 3 give "3", 2 and 3
  // give "2 or 3", 1 without a maximum gives "1 or more".
  if (count >= min && (!max || count <= *max)) return {};
  std::string expected;
  if (!max) {
    expected = fmt::format("{} or more", min);
  } else if (*max == min) {
    expected = fmt::format("{}", min);
  } else if (*max == min + 1) {
    expected = fmt::format("{} or {}", min, *max);
  } else {
    expected = fmt::format("{} to {}", min, *max);
  }
  return fail(formula_errors::arity(name, expected, count));
}

ValueResult evaluate_builtin_function(std::string_view name, BuiltinArguments&& arguments, BuiltinContext& context) {
  const BuiltinFunction* f = find_builtin_function(name);
  if (!f) return fail(formula_errors::unsupported_function(name));
  // The same condition as in check_builtin_arity, so error() is read only from a check that has
  // failed.
  if (arguments.size() < f->min_arguments || (f->max_arguments && arguments.size() > *f->max_arguments)) {
    return fail(check_builtin_arity(name, arguments.size(), f->min_arguments, f->max_arguments).error());
  }
  return evaluate_known_builtin(*f, name, std::move(arguments), context);
}

ValueResult evaluate_known_builtin(const BuiltinFunction& function, std::string_view name,
                                   BuiltinArguments&& arguments, BuiltinContext& context) {
  const BuiltinFunction* f = &function;
  // The subtraction is valid only for an entry of kBuiltins; a reference to a copy would give a
  // meaningless row.
  std::atomic<int>& known = builtin_index().families[static_cast<std::size_t>(f - kBuiltins)];
  if (const int family = known.load(std::memory_order_relaxed); family >= 0) {
    if (auto result = kFamilies[family](name, arguments, context)) return std::move(*result);
  }
  for (std::size_t family = 0; family < std::size(kFamilies); ++family) {
    // Every family gets the same argument object, so one that declines a name has to leave the
    // arguments untouched for the next.
    if (auto result = kFamilies[family](name, arguments, context)) {
      known.store(static_cast<int>(family), std::memory_order_relaxed);
      return std::move(*result);
    }
  }
  // The lazy forms never arrive here.
  return fail(formula_errors::unsupported_function(name));
}

}  // namespace quorex::formula
