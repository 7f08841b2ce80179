// The list functions: first, last, at, slice, concat, unique, reverse, sort, join, flat and
// empty.

#include <algorithm>
#include <cmath>

#include "formula/engine/arguments.h"
#include "formula/engine/builtins.h"
#include "formula/engine/evaluator.h"
#include "formula/engine/stable_merge_sort.h"

namespace quorex::formula {

namespace {

ValueResult list_value(std::vector<FormulaValue> items) { return FormulaValue{value::List{std::move(items)}}; }

// Charges the first argument's size and reads a copy of it as a list.
FormulaResult<std::vector<FormulaValue>> charged_list(const FormulaValue& value, BuiltinContext& ctx) {
  // The size is charged before the copy is made, so a list the budget can't bear is refused first.
  // Callers that pass the argument by move call list_argument directly and leave this charge out.
  QX_TRY_VOID(charge_value_memory(ctx.budget, value));
  return list_argument(value, ctx.budget);
}

// The item is picked by a resolved position. One equal to the list's size stands for no item and
// gives an empty value, so an empty list gives that for position 0 as well.
ValueResult at(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<FormulaValue> items = QX_TRY(charged_list(args[0], ctx));
  std::size_t i = resolve_formula_position(QX_TRY(integer_argument(args[1])), items.size());
  if (i == items.size()) return FormulaValue{};
  // The chosen item is charged a second time, on top of the whole list, because it lives on as the
  // result.
  QX_TRY_VOID(charge_value_memory(ctx.budget, items[i]));
  return std::move(items[i]);
}

ValueResult slice(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<FormulaValue> items = QX_TRY(charged_list(args[0], ctx));
  std::size_t n = items.size();
  std::size_t start = resolve_formula_position(QX_TRY(integer_argument(args[1])), n);
  // Without a third argument the slice runs to the end of the list.
  std::size_t end = args.size() > 2 ? resolve_formula_position(QX_TRY(integer_argument(args[2])), n) : n;
  // Bounds given in reverse select the same items: 4 and 1 become 1 and 4, which takes the items
  // at 1, 2 and 3. It also keeps end - start below from wrapping round as an unsigned number.
  if (start > end) std::swap(start, end);
  // 48 is charged for each selected item before the output grows, 144 for three of them. What each
  // item holds is then charged in the loop before it is moved.
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(48, end - start)));
  std::vector<FormulaValue> out;
  for (std::size_t i = start; i < end; ++i) {
    QX_TRY_VOID(charge_value_memory(ctx.budget, items[i]));
    out.push_back(std::move(items[i]));
  }
  return list_value(std::move(out));
}

ValueResult concat(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<FormulaValue> out;
  // Each argument is handed over by move, so args must not be read again after this loop. Items
  // keep the order of the arguments and their order within each one.
  for (auto& arg : args) {
    std::vector<FormulaValue> items = QX_TRY(list_argument(std::move(arg), ctx.budget));
    // Tested before this argument's items are moved across. A result of exactly kFormulaListLimit
    // items still passes.
    if (out.size() + items.size() > kFormulaListLimit) return fail(formula_errors::list_limit());
    QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(48, items.size())));
    for (auto& item : items) out.push_back(std::move(item));
  }
  return list_value(std::move(out));
}

// Keeps the first of each group of equal items in the original order, so 3, 1, 3, 2 gives 3, 1, 2.
// Each item is compared with those already kept, so four distinct items take six comparisons and
// the cost grows with the square of the distinct count.
ValueResult unique(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<FormulaValue> items = QX_TRY(list_argument(std::move(args[0]), ctx.budget));
  std::vector<FormulaValue> out;
  for (auto& item : items) {
    bool seen = false;
    for (const auto& kept : out) {
      if (formula_values_eq(kept, item)) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    // Only a kept item is charged; a duplicate has already been skipped.
    QX_TRY_VOID(charge_construction_memory(ctx.budget, 48));
    out.push_back(std::move(item));
  }
  return list_value(std::move(out));
}

// Pairs each item with its text once, sorts the pairs, then moves the items back out. Making the
// text inside the comparison would repeat that work for every pair compared, and a failure there
// could not be returned.
ValueResult sort(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<FormulaValue> items = QX_TRY(list_argument(std::move(args[0]), ctx.budget));
  QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(72, items.size())));
  struct Entry {
    FormulaValue item;
    std::string key;
  };
  std::vector<Entry> entries;
  entries.reserve(items.size());
  for (auto& item : items) {
    // The text has to be made before the next line moves the item away.
    std::string key = QX_TRY(formula_value_text(item, ctx.budget));
    entries.push_back({std::move(item), std::move(key)});
  }
  stable_merge_sort(entries, [](const Entry& a, const Entry& b) {
    auto order = compare_formula_values(a.item, b.item);
    // An order of zero answers false both ways, so tied items keep their places and their texts
    // are not consulted. Only a pair without an order falls through to the keys, which compare
    // byte by byte: "10" comes before "9".
    if (order) return *order < 0;
    return a.key < b.key;
  });
  std::vector<FormulaValue> out;
  out.reserve(entries.size());
  for (auto& entry : entries) out.push_back(std::move(entry.item));
  return list_value(std::move(out));
}

ValueResult join(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<FormulaValue> items = QX_TRY(charged_list(args[0], ctx));
  std::string separator = QX_TRY(text_argument(args[1], ctx.budget));
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes in front of every item but the first, so three items get two separators
    // and a single item none.
    if (i > 0) {
      QX_TRY_VOID(check_formula_text_length(out.size() + separator.size()));
      QX_TRY_VOID(charge_construction_memory(ctx.budget, separator.size()));
      out += separator;
    }
    QX_TRY_VOID(append_formula_value_text(out, items[i], ctx.budget));
  }
  return make_text_value(std::move(out));
}

// Opens one level only: 1, [2, [3]] becomes 1, 2, [3]. An empty inner list adds nothing, and both
// branches hold the result to the same limit.
ValueResult flat(BuiltinArguments& args, BuiltinContext& ctx) {
  std::vector<FormulaValue> items = QX_TRY(list_argument(std::move(args[0]), ctx.budget));
  std::vector<FormulaValue> out;
  for (auto& item : items) {
    if (auto* inner = std::get_if<value::List>(&item)) {
      if (out.size() + inner->items.size() > kFormulaListLimit) return fail(formula_errors::list_limit());
      QX_TRY_VOID(charge_construction_memory(ctx.budget, saturating_mul(48, inner->items.size())));
      for (auto& x : inner->items) out.push_back(std::move(x));
    } else {
      if (out.size() + 1 > kFormulaListLimit) return fail(formula_errors::list_limit());
      QX_TRY_VOID(charge_construction_memory(ctx.budget, 48));
      out.push_back(std::move(item));
    }
  }
  return list_value(std::move(out));
}

// The cases follow the order of the alternatives in FormulaValue, so a change to that order must
// be made here too; std::get throws when the alternative doesn't match. False, zero (negative zero
// included), empty text and an empty list count as empty, while NaN does not, since it never
// equals 0.
bool is_empty_value(const FormulaValue& value) {
  switch (value.index()) {
    case 0: return true;
    case 1: return !std::get<value::Boolean>(value).value;
    case 2: return std::get<value::Number>(value).value == 0;
    case 3: return std::get<value::Text>(value).value.empty();
    case 4: return false;
    default: return std::get<value::List>(value).items.empty();
  }
}

}  // namespace

// Gives nullopt for a name that isn't handled here, which is distinct from a ValueResult that
// holds a failure. Arguments are read by index without a look at their number, so the count must
// fit the function before the call.
std::optional<ValueResult> call_list_function(std::string_view name, BuiltinArguments& args, BuiltinContext& ctx) {
  if (name == "first" || name == "last") {
    // The lambda gives the early returns a ValueResult of their own, apart from the optional that
    // the outer function returns.
    return [&]() -> ValueResult {
      std::vector<FormulaValue> items = QX_TRY(list_argument(std::move(args[0]), ctx.budget));
      // front and back are undefined on an empty vector, so this test has to come first.
      if (items.empty()) return FormulaValue{};
      return std::move(name == "first" ? items.front() : items.back());
    }();
  }
  if (name == "at") return at(args, ctx);
  if (name == "slice") return slice(args, ctx);
  if (name == "concat") return concat(args, ctx);
  if (name == "unique") return unique(args, ctx);
  if (name == "reverse") {
    return [&]() -> ValueResult {
      std::vector<FormulaValue> items = QX_TRY(list_argument(std::move(args[0]), ctx.budget));
      std::reverse(items.begin(), items.end());
      return list_value(std::move(items));
    }();
  }
  if (name == "sort") return sort(args, ctx);
  if (name == "join") return join(args, ctx);
  if (name == "flat") return flat(args, ctx);
  if (name == "empty") return FormulaValue{value::Boolean{is_empty_value(args[0])}};
  return std::nullopt;
}

}  // namespace quorex::formula
