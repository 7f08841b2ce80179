/*
 * Evaluates a formula tree by recursion, returning a value or the first error.
 * evaluate_formula_node counts a step, checks the depth and dispatches on the node kind; operators
 * and calls come back to it for their operands. Branching forms, bindings and list functions
 * receive unevaluated nodes and choose what to run, while the remaining built-ins get finished
 * values. The context is shared by the whole run: it carries the step count, the memory budget,
 * the property values and a stack of variable scopes, which bindings and list functions push and
 * pop.
 */
#include "formula/engine/evaluator.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "formula/engine/arguments.h"
#include "formula/engine/builtins.h"
#include "formula/engine/rich_text_join.h"

namespace quorex::formula {

namespace {

// Compares an entry with a bare id, so lower_bound can search without building a temporary entry.
bool entry_before(const FormulaMemberValues::Entry& entry, std::string_view id) { return entry.first < id; }

}  // namespace

// Entries stay sorted by id because a new one is inserted at its lower bound; both lookups depend
// on that order. An absent id gains an empty value, so use find where a lookup must not insert.
FormulaValue& FormulaMemberValues::operator[](std::string_view id) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), id, entry_before);
  if (at == entries_.end() || at->first != id) at = entries_.emplace(at, std::string(id), FormulaValue{});
  return at->second;
}

FormulaMemberValues::const_iterator FormulaMemberValues::find(std::string_view id) const {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), id, entry_before);
  // lower_bound gives the first entry not less than the id, which may be a different one, hence
  // the equality test.
  return at != entries_.end() && at->first == id ? at : entries_.end();
}

bool formula_value_is_truthy(const FormulaValue& value) {
  // The cases follow the order of the alternatives in FormulaValue, so reordering that variant
  // means changing this switch and the one in compare_formula_values. Text is judged only by being
  // empty, so "0" and "false" are truthy. A date is truthy whatever it holds.
  switch (value.index()) {
    case 0: return false;
    case 1: return std::get<value::Boolean>(value).value;
    case 2: return std::get<value::Number>(value).value != 0;
    case 3: return !std::get<value::Text>(value).value.empty();
    case 4: return true;
    default: return !std::get<value::List>(value).items.empty();
  }
}

// Orders two values of the same kind and converts nothing: a number against a text fails. Empty
// values and lists have no order, so they fail even against their own kind.
FormulaResult<std::strong_ordering> compare_formula_values(const FormulaValue& left, const FormulaValue& right) {
  if (left.index() != right.index()) return fail(formula_errors::values_not_comparable());
  switch (left.index()) {
    case 1: return std::get<value::Boolean>(left).value <=> std::get<value::Boolean>(right).value;
    case 2: {
      double a = std::get<value::Number>(left).value;
      double b = std::get<value::Number>(right).value;
      // NaN is neither less nor greater, so without this test it would come out as equal to every
      // number.
      if (std::isnan(a) || std::isnan(b)) return fail(formula_errors::numbers_not_comparable());
      return a < b ? std::strong_ordering::less : a > b ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    case 3: {
      // Text is ordered by its code units and not by any language's rules, so "Zoo" comes before
      // "apple".
      int c = std::get<value::Text>(left).value.compare(std::get<value::Text>(right).value);
      return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    // Dates are ordered by their start alone.
    case 4: return std::get<value::Date>(left).start <=> std::get<value::Date>(right).start;
    default: return fail(formula_errors::values_not_comparable());
  }
}

// Logical not works on a value of any kind through its truthiness, whereas both signs need an
// operand that number_argument accepts. Unary plus therefore also acts as a conversion check.
ValueResult apply_formula_unary(FormulaUnaryOperator op, const FormulaValue& operand) {
  switch (op) {
    case FormulaUnaryOperator::not_: return FormulaValue{value::Boolean{!formula_value_is_truthy(operand)}};
    case FormulaUnaryOperator::negative: return finite_number(-QX_TRY(number_argument(operand)), "unary minus");
    default: return finite_number(QX_TRY(number_argument(operand)), "unary plus");
  }
}

namespace {

ValueResult evaluate_literal(FormulaEvaluationContext& context, const ast::Literal& node) {
  return std::visit(
      [&](const auto& v) -> ValueResult {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return FormulaValue{};
        } else if constexpr (std::is_same_v<T, bool>) {
          return FormulaValue{value::Boolean{v}};
        } else if constexpr (std::is_same_v<T, double>) {
          return finite_number(v, "numeric literal");
        } else {
          // The text is charged before it is copied, so an exhausted budget stops the work first.
          QX_TRY_VOID(charge_construction_memory(context.budget, v.size()));
          return make_text_value(v);
        }
      },
      node.value);
}

// Property and variable reads hand out copies, and each read is charged. A large value read inside
// a list function's body is thus paid for once per item.
ValueResult copy_charged(FormulaEvaluationContext& context, const FormulaValue& value) {
  QX_TRY_VOID(charge_value_memory(context.budget, value));
  return value;
}

ValueResult evaluate_unary(FormulaEvaluationContext& context, const ast::Unary& node, std::size_t depth) {
  FormulaValue operand = QX_TRY(evaluate_formula_node(context, *node.operand, depth + 1));
  return apply_formula_unary(node.op, operand);
}

// Covers more than decimal digits: letter numbers such as Ⅳ and other numbers such as ½ count too.
bool is_numeric_char(UChar32 c) {
  auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Accepts an underscore or an alphabetic character first, with numeric characters allowed after
// that: "x2" passes and "2x" does not. "current" and "index" are reserved because the list
// functions bind them for each item.
bool is_binding_identifier(const std::string& name) {
  if (name.empty() || name == "current" || name == "index") return false;
  int32_t i = 0;
  auto length = static_cast<int32_t>(name.size());
  bool first = true;
  while (i < length) {
    UChar32 c;
    U8_NEXT(name.data(), i, length, c);
    // U8_NEXT moves i forward and yields a negative value for malformed UTF-8, which makes the
    // whole name invalid.
    if (c < 0) return false;
    bool ok = c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (!first && is_numeric_char(c));
    if (!ok) return false;
    first = false;
  }
  return true;
}

// The node in the name position is read and never evaluated, so it must be a plain variable. The
// returned pointer refers into the tree and is valid only as long as the node is.
FormulaResult<const std::string*> binding_name(const FormulaAstNode& node) {
  const auto* variable = std::get_if<ast::Variable>(&node);
  if (!variable || !is_binding_identifier(variable->name)) return fail(formula_errors::binding_name(node.span()));
  return &variable->name;
}

// The name must be in the built-in table, since the lookup result is used directly. Callers index
// into the arguments afterwards and count on this check having passed.
FormulaCheck check_table_arity(std::string_view name, std::size_t count) {
  const BuiltinFunction* f = find_builtin_function(name);
  return check_builtin_arity(name, count, f->min_arguments, f->max_arguments);
}

// Takes a name, a value and a body. The value is evaluated before the new scope exists, so a use
// of the same name inside it refers to an outer binding.
ValueResult evaluate_let(FormulaEvaluationContext& context, const std::vector<FormulaAstNode>& args, std::size_t depth) {
  const std::string& name = *QX_TRY(binding_name(args[0]));
  QX_TRY_VOID(charge_construction_memory(context.budget, name.size()));
  FormulaValue bound = QX_TRY(evaluate_formula_node(context, args[1], depth));
  QX_TRY_VOID(charge_value_memory(context.budget, bound));
  QX_TRY_VOID(charge_construction_memory(context.budget, 144));
  FormulaScope scope;
  scope.emplace(name, std::move(bound));
  context.scopes.push_back(std::move(scope));
  // The result is held without unwrapping it, so the scope is popped whether the body succeeded or
  // failed.
  auto result = evaluate_formula_node(context, args[2], depth);
  context.scopes.pop_back();
  return result;
}

// Takes name and value pairs followed by a body, hence the odd count. All pairs share one scope
// pushed beforehand, so later values can use earlier names: with a = 2, b = a * 3 and the body a +
// b, b is 6 and the result 8.
ValueResult evaluate_lets(FormulaEvaluationContext& context, const std::vector<FormulaAstNode>& args, std::size_t depth) {
  if (args.size() % 2 == 0) return fail(formula_errors::lets_arity());
  QX_TRY_VOID(charge_construction_memory(context.budget, 48));
  context.scopes.emplace_back();
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& name = *QX_TRY(binding_name(args[i]));
    QX_TRY_VOID(charge_construction_memory(context.budget, name.size()));
    FormulaValue bound = QX_TRY(evaluate_formula_node(context, args[i + 1], depth));
    QX_TRY_VOID(charge_value_memory(context.budget, bound));
    QX_TRY_VOID(charge_construction_memory(context.budget, 144));
    // A repeated name replaces the earlier binding. Its value has been computed by then and could
    // still read the old one: a = 1 followed by a = a + 1 leaves a at 2.
    context.scopes.back().insert_or_assign(name, std::move(bound));
  }
  auto result = evaluate_formula_node(context, args.back(), depth);
  context.scopes.pop_back();
  return result;
}

enum class ListFunction { map, filter, find, find_index, some, every };

// The list is evaluated once, then the second argument is evaluated anew for each item with
// "current" and a zero-based "index" in scope. find, find_index, some and every stop at the first
// item that settles the answer, so errors the body would raise on later items do not appear.
ValueResult evaluate_list_function(FormulaEvaluationContext& context, ListFunction kind,
                                   const std::vector<FormulaAstNode>& args, std::size_t depth) {
  std::vector<FormulaValue> items =
      QX_TRY(list_argument(QX_TRY(evaluate_formula_node(context, args[0], depth)), context.budget));
  std::vector<FormulaValue> output;
  for (std::size_t index = 0; index < items.size(); ++index) {
    // Each item costs a step of its own on top of those its body uses: 100 items with a three-node
    // body take 400 steps.
    if (++context.steps > kFormulaStepLimit) return fail(formula_errors::step_limit());
    const FormulaValue& item = items[index];
    QX_TRY_VOID(charge_value_memory(context.budget, item));
    QX_TRY_VOID(charge_construction_memory(context.budget, 300));
    FormulaScope scope;
    // The scope receives its own copy of the item, which is why the item in items can still be
    // moved out after the body has run.
    scope.emplace("current", item);
    scope.emplace("index", FormulaValue{value::Number{static_cast<double>(index)}});
    context.scopes.push_back(std::move(scope));
    auto result = evaluate_formula_node(context, args[1], depth);
    // The scope is popped before the result is examined, so a failing body does not leave it on
    // the stack.
    context.scopes.pop_back();
    if (!result) return fail(std::move(result).error());
    // Truthiness is read here because map moves the result away below.
    bool truthy = formula_value_is_truthy(*result);
    switch (kind) {
      case ListFunction::map:
        QX_TRY_VOID(charge_construction_memory(context.budget, 48));
        output.push_back(std::move(*result));
        break;
      case ListFunction::filter:
        if (truthy) {
          QX_TRY_VOID(charge_construction_memory(context.budget, 48));
          output.push_back(std::move(items[index]));
        }
        break;
      case ListFunction::find:
        if (truthy) return std::move(items[index]);
        break;
      case ListFunction::find_index:
        if (truthy) return FormulaValue{value::Number{static_cast<double>(index)}};
        break;
      case ListFunction::some:
        if (truthy) return FormulaValue{value::Boolean{true}};
        break;
      case ListFunction::every:
        if (!truthy) return FormulaValue{value::Boolean{false}};
        break;
    }
    if (output.size() > kFormulaListLimit) return fail(formula_errors::list_limit());
  }
  // Reached when no item ended the loop early, and so for an empty list too: map and filter give
  // an empty list, find an empty value, find_index -1, some false and every true.
  switch (kind) {
    case ListFunction::map:
    case ListFunction::filter: return FormulaValue{value::List{std::move(output)}};
    case ListFunction::find: return FormulaValue{};
    case ListFunction::find_index: return FormulaValue{value::Number{-1}};
    case ListFunction::some: return FormulaValue{value::Boolean{false}};
    default: return FormulaValue{value::Boolean{true}};
  }
}

// Names match exactly, case included. A list function starting with another letter needs that
// letter added to the test as well as its own comparison.
std::optional<ListFunction> list_function_kind(std::string_view name) {
  // Every list function starts with one of these letters: other names skip the comparisons.
  if (name.empty() || std::string_view("mfse").find(name.front()) == std::string_view::npos) return std::nullopt;
  if (name == "map") return ListFunction::map;
  if (name == "filter") return ListFunction::filter;
  if (name == "find") return ListFunction::find;
  if (name == "findIndex") return ListFunction::find_index;
  if (name == "some") return ListFunction::some;
  if (name == "every") return ListFunction::every;
  return std::nullopt;
}

}  // namespace

// Names with their own evaluation rules are handled first, because they must not have all their
// arguments evaluated. Any other name has its arguments evaluated from left to right and goes to
// the built-in table. The caller has already raised depth for the arguments, so it is passed on
// unchanged.
ValueResult evaluate_formula_call(FormulaEvaluationContext& context, const std::string& function_name,
                                  const std::vector<FormulaAstNode>& args, std::size_t depth) {
  // Compared as a view: the lengths first, without measuring each literal.
  const std::string_view name = function_name;
  // The forms compared below start with i or l, so other names skip those comparisons. A new form
  // with a different first letter must be let through here.
  const bool table_form = !name.empty() && (name.front() == 'i' || name.front() == 'l');
  if (table_form && name == "if") {
    QX_TRY_VOID(check_table_arity(name, args.size()));
    bool condition = formula_value_is_truthy(QX_TRY(evaluate_formula_node(context, args[0], depth)));
    // Only the chosen branch runs, so a condition can guard a division by zero in the other one.
    return evaluate_formula_node(context, args[condition ? 1 : 2], depth);
  }
  if (table_form && name == "ifs") {
    QX_TRY_VOID(check_table_arity(name, args.size()));
    // Conditions sit at even positions, each followed by its result, and the last argument is the
    // fallback. With five arguments the pairs are 0, 1 and 2, 3, and argument 4 is the fallback.
    // Conditions after the first truthy one are not evaluated.
    for (std::size_t k = 0; 2 * k + 1 < args.size() - 1; ++k) {
      if (formula_value_is_truthy(QX_TRY(evaluate_formula_node(context, args[2 * k], depth)))) {
        return evaluate_formula_node(context, args[2 * k + 1], depth);
      }
    }
    return evaluate_formula_node(context, args.back(), depth);
  }
  if (table_form && name == "let") {
    QX_TRY_VOID(check_table_arity(name, args.size()));
    return evaluate_let(context, args, depth);
  }
  if (table_form && name == "lets") {
    QX_TRY_VOID(check_table_arity(name, args.size()));
    return evaluate_lets(context, args, depth);
  }
  if (auto kind = list_function_kind(name)) {
    QX_TRY_VOID(check_table_arity(name, args.size()));
    return evaluate_list_function(context, *kind, args, depth);
  }
  // The room for the argument values is tested before it is reserved, and the saturating product
  // keeps a huge count from wrapping to a small charge.
  if (!charge_fits(context.budget, saturating_mul(48, args.size()))) {
    return fail(construction_memory_refused(context.budget).error());
  }
  BuiltinArguments values;
  values.reserve(args.size());
  for (const auto& arg : args) values.push_back(QX_TRY(evaluate_formula_node(context, arg, depth)));
  BuiltinContext builtin{context.budget, context.now_ms, context.regex_cache, context.time_zone};
  return evaluate_builtin_function(name, std::move(values), builtin);
}

ValueResult evaluate_formula_arithmetic(FormulaEvaluationContext& context, FormulaBinaryOperator op,
                                        const FormulaAstNode& left_node, const FormulaAstNode& right_node,
                                        std::size_t depth) {
  using O = FormulaBinaryOperator;
  // The right side is evaluated only when the left has not settled the answer. The result is a
  // Boolean and not the operand itself, so 5 and "x" give true.
  if (op == O::and_ || op == O::or_) {
    bool left = formula_value_is_truthy(QX_TRY(evaluate_formula_node(context, left_node, depth)));
    if (op == O::and_ && !left) return FormulaValue{value::Boolean{false}};
    if (op == O::or_ && left) return FormulaValue{value::Boolean{true}};
    bool right = formula_value_is_truthy(QX_TRY(evaluate_formula_node(context, right_node, depth)));
    return FormulaValue{value::Boolean{right}};
  }
  // For the other operators both sides are evaluated, left first, so an error on the left is the
  // one reported.
  FormulaValue left = QX_TRY(evaluate_formula_node(context, left_node, depth));
  FormulaValue right = QX_TRY(evaluate_formula_node(context, right_node, depth));
  return combine_formula_operands(context, op, left, right);
}

// Works on operands that are already evaluated. and_ and or_ must not be passed: they belong to
// evaluate_formula_arithmetic and would end up in the ordering code below.
ValueResult combine_formula_operands(FormulaEvaluationContext& context, FormulaBinaryOperator op,
                                     const FormulaValue& left, const FormulaValue& right) {
  using O = FormulaBinaryOperator;
  switch (op) {
    case O::add: {
      // An empty operand beside a number (a property with no value) counts as 0, so a sum
      // stays a number; beside anything else it joins as the empty text.
      const bool left_empty = std::holds_alternative<value::Empty>(left);
      const bool right_empty = std::holds_alternative<value::Empty>(right);
      // Without this case two empty operands would meet the next condition and add up to 0.
      if (left_empty && right_empty) return FormulaValue{};
      const auto* a = std::get_if<value::Number>(&left);
      const auto* b = std::get_if<value::Number>(&right);
      if ((a || left_empty) && (b || right_empty)) {
        return finite_number((a ? a->value : 0.0) + (b ? b->value : 0.0), "addition");
      }
      return concatenate_formula_text(left, right, context.budget);
    }
    case O::subtract: {
      double a = QX_TRY(number_argument(left));
      return finite_number(a - QX_TRY(number_argument(right)), "subtraction");
    }
    case O::multiply: {
      double a = QX_TRY(number_argument(left));
      return finite_number(a * QX_TRY(number_argument(right)), "multiplication");
    }
    case O::divide:
    case O::modulo: {
      // The divisor is converted and tested first, so a zero divisor is reported even when the
      // left operand is not a number. Negative zero equals 0 and is caught as well.
      double b = QX_TRY(number_argument(right));
      if (b == 0) return fail(formula_errors::division_by_zero());
      double a = QX_TRY(number_argument(left));
      if (op == O::divide) return finite_number(a / b, "division");
      // fmod keeps the sign of the dividend, so -7 modulo 3 is -1.
      return finite_number(std::fmod(a, b), "modulo");
    }
    case O::power: {
      double a = QX_TRY(number_argument(left));
      // pow can overflow, as with 10 to the power 400, or give NaN for a negative base with a
      // fractional exponent, so its result also goes through finite_number.
      return finite_number(std::pow(a, QX_TRY(number_argument(right))), "power");
    }
    // Equality does not use compare_formula_values, so operands of different kinds give a Boolean
    // here, where an ordering operator fails.
    case O::equal: return FormulaValue{value::Boolean{formula_values_eq(left, right)}};
    case O::not_equal: return FormulaValue{value::Boolean{!formula_values_eq(left, right)}};
    default: break;
  }
  auto order = QX_TRY(compare_formula_values(left, right));
  bool out = false;
  switch (op) {
    case O::less_than: out = order < 0; break;
    case O::less_than_or_equal: out = order <= 0; break;
    case O::greater_than: out = order > 0; break;
    // Greater than or equal is what remains once the other operators have been dealt with.
    default: out = order >= 0; break;
  }
  return FormulaValue{value::Boolean{out}};
}

// The single entry for evaluating a node. Steps add up over the whole run, including repeated
// visits by list functions, while depth follows the nesting and rises by one for each level of the
// tree.
ValueResult evaluate_formula_node(FormulaEvaluationContext& context, const FormulaAstNode& node, std::size_t depth) {
  if (++context.steps > kFormulaStepLimit) return fail(formula_errors::step_limit());
  if (depth > kFormulaDepthLimit) return fail(formula_errors::evaluation_depth(node.span()));
  return std::visit(
      [&](const auto& n) -> ValueResult {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Literal>) {
          return evaluate_literal(context, n);
        } else if constexpr (std::is_same_v<T, ast::List>) {
          // The item count and the memory charge are settled before any item is evaluated or space
          // reserved.
          if (n.items.size() > kFormulaListLimit) return fail(formula_errors::list_limit(n.span));
          QX_TRY_VOID(charge_construction_memory(context.budget, saturating_mul(48, n.items.size())));
          std::vector<FormulaValue> items;
          items.reserve(n.items.size());
          for (const auto& item : n.items) items.push_back(QX_TRY(evaluate_formula_node(context, item, depth + 1)));
          return FormulaValue{value::List{std::move(items)}};
        } else if constexpr (std::is_same_v<T, ast::Property>) {
          auto it = context.member_values.find(n.propertyId);
          // A property without a value in this run reads as empty and is not an error, which lets
          // sums treat it as 0.
          if (it == context.member_values.end()) return FormulaValue{};
          return copy_charged(context, it->second);
        } else if constexpr (std::is_same_v<T, ast::Variable>) {
          // Scopes are searched from the innermost outwards, so in nested list functions the inner
          // "current" hides the outer one. To reach the outer item, a formula must bind it to
          // another name first.
          for (auto scope = context.scopes.rbegin(); scope != context.scopes.rend(); ++scope) {
            if (auto it = scope->find(n.name); it != scope->end()) return copy_charged(context, it->second);
          }
          return fail(formula_errors::unknown_variable(n.name, n.span));
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          return evaluate_unary(context, n, depth);
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          return evaluate_formula_arithmetic(context, n.op, *n.left, *n.right, depth + 1);
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          bool condition = formula_value_is_truthy(QX_TRY(evaluate_formula_node(context, *n.condition, depth + 1)));
          // The branch not taken is never visited: it costs no steps and its errors do not
          // surface.
          return evaluate_formula_node(context, condition ? *n.whenTrue : *n.whenFalse, depth + 1);
        } else {
          return evaluate_formula_call(context, n.functionName, n.arguments, depth + 1);
        }
      },
      node.base());
}

}  // namespace quorex::formula
