/*
 * Works out the type a formula tree yields by walking it recursively, without evaluating it.
 * Inference::node sends a node to the visit overload for its kind, which infers the children,
 * checks them and returns either a type or a failure that QX_TRY passes straight up. Function
 * calls go to call, which handles branching, binding and callback forms itself and takes the rest
 * from the table in signature_of. A Scope carries variable types downward and is copied when a
 * form binds names, so a binding is visible only inside that form. Where branches or list items
 * meet, join_formula_types merges their types.
 */
#include "formula/engine/type_inference.h"

#include <map>
#include <optional>

#include <fmt/format.h>

#include "formula/engine/collection_steps.h"
#include "json/errors.h"

namespace quorex::formula {

namespace vt = value_type;
using workspace::PropertyType;

namespace {

using Scope = std::map<std::string, FormulaValueType>;

// What a parameter or operand accepts, which is coarser than a value type: list takes a list of
// whatever element type, and date_or_range takes two different types.
enum class Kind { any, boolean, number, text, date, date_or_range, list };

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::any: return "any";
    case Kind::boolean: return "boolean";
    case Kind::number: return "number";
    case Kind::text: return "text";
    case Kind::date: return "date";
    case Kind::date_or_range: return "date or date range";
    default: return "list";
  }
}

template <class T>
bool is(const FormulaValueType& t) {
  return std::holds_alternative<T>(t);
}

// The result points into t, so t must outlive it. Null means t is not a list, which also covers an
// unknown type that passed a list check.
const FormulaValueType* element_of(const FormulaValueType& t) {
  if (const auto* list = std::get_if<vt::List>(&t)) return &*list->element;
  return nullptr;
}

// Unknown and empty pass for every kind, because an undetermined type or a null literal is no
// proof of a mistake. A definite mismatch fails: a text on the left of a subtraction gives "left
// operand expects number, but received text".
Status expect_formula_type(const FormulaValueType& actual, Kind kind, std::string_view label) {
  if (is<vt::Unknown>(actual) || is<vt::Empty>(actual) || kind == Kind::any) return {};
  bool ok = false;
  switch (kind) {
    case Kind::boolean: ok = is<vt::Boolean>(actual); break;
    case Kind::number: ok = is<vt::Number>(actual); break;
    case Kind::text: ok = is<vt::Text>(actual); break;
    case Kind::date: ok = is<vt::Date>(actual); break;
    case Kind::date_or_range: ok = is<vt::Date>(actual) || is<vt::DateRange>(actual); break;
    // Only list can arrive here, since any has already returned above.
    default: ok = is<vt::List>(actual); break;
  }
  if (ok) return {};
  return fail(fmt::format("{} expects {}, but received {}", label, kind_name(kind), formula_type_name(actual)));
}

// How a call's type follows from its arguments. Apart from fixed and list_of_fixed, the rules
// derive it from the first argument: given a list of number, element_of_first yields number and
// list_like_first yields list of number.
enum class ResultRule { fixed, list_of_fixed, element_of_first, list_like_first, flattened_first };

struct Signature {
  std::size_t min;
  // No value means there is no upper limit on the argument count.
  std::optional<std::size_t> max;
  // Expected kinds by position. Arguments beyond the end are checked against the last entry, so a
  // signature that leaves this empty must either take no arguments or set numeric_aggregate.
  std::vector<Kind> params;
  bool repeats_last = false;
  ResultRule rule = ResultRule::fixed;
  // Read only when rule gives a fixed type; the rules based on the first argument leave it at its
  // default.
  FormulaValueType result{};
  // Replaces the check against params with one that lets each argument be a number or a list of
  // numbers.
  bool numeric_aggregate = false;
};

// Names match exactly, including case, and no value means the function is unsupported. The forms
// that call handles before its lookup, such as if, let and map, have no entry here, so a name
// added for one of them would have no effect.
std::optional<Signature> signature_of(std::string_view name) {
  using K = Kind;
  // For functions whose argument count and result type do not vary: n serves as both minimum and
  // maximum.
  auto fixed = [](std::size_t n, std::vector<Kind> params, FormulaValueType result) {
    return Signature{n, n, std::move(params), false, ResultRule::fixed, std::move(result)};
  };
  auto ranged = [](std::size_t min, std::size_t max, std::vector<Kind> params, FormulaValueType result) {
    return Signature{min, max, std::move(params), false, ResultRule::fixed, std::move(result)};
  };
  FormulaValueType boolean = vt::Boolean{}, number = vt::Number{}, text = vt::Text{}, date = vt::Date{};
  if (name == "empty") return fixed(1, {K::any}, boolean);
  if (name == "format") return fixed(1, {K::any}, text);
  if (name == "length" || name == "toNumber") return fixed(1, {K::any}, number);
  if (name == "contains") return fixed(2, {K::any, K::any}, boolean);
  if (name == "lower" || name == "upper" || name == "trim" || name == "unstyle") return fixed(1, {K::text}, text);
  if (name == "replace" || name == "replaceAll") return fixed(3, {K::text, K::text, K::text}, text);
  if (name == "startsWith" || name == "endsWith" || name == "test") return fixed(2, {K::text, K::text}, boolean);
  if (name == "repeat") return fixed(2, {K::text, K::number}, text);
  if (name == "substring") return ranged(2, 3, {K::text, K::number, K::number}, text);
  if (name == "split" || name == "match") {
    Signature s = fixed(2, {K::text, K::text}, FormulaValueType::list_of(text));
    return s;
  }
  if (name == "link") return fixed(2, {K::text, K::text}, text);
  // At least two texts with no upper limit; a third or later argument is checked against the last
  // entry, text.
  if (name == "style") return Signature{2, std::nullopt, {K::text, K::text}, true, ResultRule::fixed, text};
  if (name == "abs" || name == "ceil" || name == "floor" || name == "sqrt" || name == "cbrt" || name == "exp" ||
      name == "ln" || name == "log10" || name == "log2" || name == "sign") {
    return fixed(1, {K::number}, number);
  }
  if (name == "round") return ranged(1, 2, {K::number, K::number}, number);
  if (name == "formatNumber") return ranged(1, 2, {K::number, K::number}, text);
  // The empty params list is allowed only because numeric_aggregate makes call return before it
  // would read the list's last entry.
  if (name == "sum" || name == "mean" || name == "median") {
    Signature s{1, std::nullopt, {}, false, ResultRule::fixed, number};
    s.numeric_aggregate = true;
    return s;
  }
  // Unlike sum, these take plain numbers only: max([1, 2]) fails because a list is not a number,
  // while sum([1, 2]) passes.
  if (name == "min" || name == "max") return Signature{1, std::nullopt, {K::number}, true, ResultRule::fixed, number};
  if (name == "range") return ranged(2, 3, {K::number, K::number, K::number}, FormulaValueType::list_of(number));
  if (name == "pi" || name == "e") return fixed(0, {}, number);
  if (name == "now" || name == "today") return fixed(0, {}, date);
  if (name == "parseDate") return fixed(1, {K::text}, date);
  if (name == "dateAdd" || name == "dateSubtract") return fixed(3, {K::date, K::number, K::text}, date);
  if (name == "dateBetween") return fixed(3, {K::date, K::date, K::text}, number);
  if (name == "dateRange") return fixed(2, {K::date, K::date}, vt::DateRange{});
  if (name == "dateStart" || name == "dateEnd") return fixed(1, {K::date_or_range}, date);
  if (name == "formatDate") return fixed(2, {K::date, K::text}, text);
  if (name == "timestamp") return fixed(1, {K::date}, number);
  if (name == "fromTimestamp") return fixed(1, {K::number}, date);
  if (name == "minute" || name == "hour" || name == "day" || name == "week" || name == "month" || name == "year") {
    return fixed(1, {K::date}, number);
  }
  if (name == "first" || name == "last") return Signature{1, 1, {K::list}, false, ResultRule::element_of_first};
  if (name == "at") return Signature{2, 2, {K::list, K::number}, false, ResultRule::element_of_first};
  if (name == "slice") return Signature{2, 3, {K::list, K::number, K::number}, false, ResultRule::list_like_first};
  if (name == "concat") return Signature{1, std::nullopt, {K::list}, true, ResultRule::list_like_first};
  if (name == "unique" || name == "reverse" || name == "sort") {
    return Signature{1, 1, {K::list}, false, ResultRule::list_like_first};
  }
  if (name == "join") return fixed(2, {K::list, K::text}, text);
  if (name == "flat") return Signature{1, 1, {K::list}, false, ResultRule::flattened_first};
  return std::nullopt;
}

// The wording depends on the limits: no maximum gives "at least", equal limits give "exactly", and
// otherwise both are shown, so round() with three arguments reports "between 1 and 2".
std::string count_message(std::string_view name, std::size_t min, std::optional<std::size_t> max) {
  if (!max) return fmt::format("{}() requires at least {} arguments", name, min);
  if (*max == min) return fmt::format("{}() requires exactly {} arguments", name, min);
  return fmt::format("{}() requires between {} and {} arguments", name, min, *max);
}

// Holds only a reference, so the index must outlive the inference. Everything else that changes
// during the walk travels in the Scope argument.
struct Inference {
  const PropertyDefIndex& index;

  Result<FormulaValueType> node(const FormulaAstNode& n, const Scope& scope) {
    // base() exposes the underlying variant, and overload resolution picks the matching visit, so
    // a new node kind needs its own overload here before this compiles.
    return std::visit([&](const auto& x) { return visit(x, scope); }, n.base());
  }

  Result<FormulaValueType> visit(const ast::Literal& n, const Scope&) {
    // Depends on the order of alternatives in the literal's variant: null, boolean, number, then
    // text. Reordering them would silently give literals the wrong type.
    switch (n.value.index()) {
      case 0: return FormulaValueType{vt::Empty{}};
      case 1: return FormulaValueType{vt::Boolean{}};
      case 2: return FormulaValueType{vt::Number{}};
      default: return FormulaValueType{vt::Text{}};
    }
  }

  Result<FormulaValueType> visit(const ast::List& n, const Scope& scope) {
    FormulaValueType element = vt::Empty{};
    // Starting from empty works because joining empty with a type returns that type. For [1, null,
    // 2] the element goes number, number, number; for [1, "a"] the join of number and text fails.
    for (const auto& item : n.items) element = QX_TRY(join_formula_types(element, QX_TRY(node(item, scope))));
    // An empty list, or one holding only nulls, says nothing about its elements, so the element
    // type becomes unknown and later checks accept it.
    if (is<vt::Empty>(element)) element = vt::Unknown{};
    return FormulaValueType::list_of(std::move(element));
  }

  Result<FormulaValueType> visit(const ast::Property& n, const Scope&) {
    // The id decides which property is meant; the name stored in the tree is used only in the
    // error message.
    auto it = index.find(n.propertyId);
    if (it == index.end()) {
      // The quoted name with the readers' escapes, without their "string " word.
      std::string quoted = json::describe_string(n.propertyName).substr(std::string_view("string ").size());
      return fail(fmt::format("Referenced property {} no longer exists", quoted));
    }
    const auto& p = *it->second;
    switch (p.type) {
      case PropertyType::Text:
      case PropertyType::Select:
      case PropertyType::Status:
      case PropertyType::Url: return FormulaValueType{vt::Text{}};
      case PropertyType::Rating:
      case PropertyType::Time:
      case PropertyType::Number: return FormulaValueType{vt::Number{}};
      case PropertyType::Date:
      case PropertyType::Calendar: return FormulaValueType{vt::Date{}};
      case PropertyType::Boolean: return FormulaValueType{vt::Boolean{}};
      case PropertyType::MultiSelect:
      case PropertyType::Tags:
      case PropertyType::Relation: return FormulaValueType::list_of(vt::Text{});
      case PropertyType::Rollup: {
        // Stays empty when the rollup has no configured output type. An absent or unrecognised
        // value ends as unknown instead of an error.
        std::string_view output;
        if (p.config && p.config->rollupOutputType) output = *p.config->rollupOutputType;
        if (output == "number") return FormulaValueType{vt::Number{}};
        if (output == "date") return FormulaValueType{vt::Date{}};
        if (output == "list") return FormulaValueType::list_of(vt::Unknown{});
        return FormulaValueType{vt::Unknown{}};
      }
      default:
        // Takes the referenced formula's declared output type and does not walk its tree, so
        // formulas that refer to each other cannot cause endless recursion here. The result is
        // therefore only as current as that stored type: a caller that changes a formula must
        // store its new type before inferring the formulas that use it.
        if (p.config && p.config->formula) return p.config->formula->outputType;
        return FormulaValueType{vt::Unknown{}};
    }
  }

  // Finds the innermost binding, since a nested form overwrites a name of the same spelling in its
  // own copy of the scope.
  Result<FormulaValueType> visit(const ast::Variable& n, const Scope& scope) {
    auto it = scope.find(n.name);
    if (it == scope.end()) return fail("Unknown Formula variable: " + n.name);
    return it->second;
  }

  Result<FormulaValueType> visit(const ast::Unary& n, const Scope& scope) {
    FormulaValueType operand = QX_TRY(node(*n.operand, scope));
    if (n.op == FormulaUnaryOperator::not_) {
      QX_TRY_VOID(expect_formula_type(operand, Kind::boolean, "not operand"));
      return FormulaValueType{vt::Boolean{}};
    }
    QX_TRY_VOID(expect_formula_type(operand, Kind::number, "numeric unary operand"));
    return FormulaValueType{vt::Number{}};
  }

  Result<FormulaValueType> visit(const ast::Binary& n, const Scope& scope) {
    using O = FormulaBinaryOperator;
    // Both sides are inferred before the operator is looked at, so an error inside the right
    // operand is reported ahead of a type mismatch on the left one.
    FormulaValueType l = QX_TRY(node(*n.left, scope));
    FormulaValueType r = QX_TRY(node(*n.right, scope));
    switch (n.op) {
      case O::add:
        if (is<vt::Empty>(l) && is<vt::Empty>(r)) return FormulaValueType{vt::Empty{}};
        // Null counts as a number next to a number, so 1 + null is number. Two nulls were already
        // settled above as empty.
        if ((is<vt::Number>(l) || is<vt::Empty>(l)) && (is<vt::Number>(r) || is<vt::Empty>(r))) {
          return FormulaValueType{vt::Number{}};
        }
        // Must come before the text fallback: an unknown side could turn out to be a number, so
        // the sum cannot yet be called text.
        if (is<vt::Unknown>(l) || is<vt::Unknown>(r)) return FormulaValueType{vt::Unknown{}};
        // Addition has no type error of its own. Other combinations become text, so 1 + "a" and a
        // date plus a number both give text.
        return FormulaValueType{vt::Text{}};
      case O::subtract:
      case O::multiply:
      case O::divide:
      case O::modulo:
      case O::power:
        QX_TRY_VOID(expect_formula_type(l, Kind::number, "left operand"));
        QX_TRY_VOID(expect_formula_type(r, Kind::number, "right operand"));
        return FormulaValueType{vt::Number{}};
      case O::and_:
      case O::or_:
        QX_TRY_VOID(expect_formula_type(l, Kind::boolean, "left operand"));
        QX_TRY_VOID(expect_formula_type(r, Kind::boolean, "right operand"));
        return FormulaValueType{vt::Boolean{}};
      case O::equal:
      case O::not_equal:
        // A null literal or an unknown side can be compared with anything; otherwise both types
        // must be equal, so 1 == "1" is rejected.
        if (is<vt::Unknown>(l) || is<vt::Empty>(l) || is<vt::Unknown>(r) || is<vt::Empty>(r) || l == r) {
          return FormulaValueType{vt::Boolean{}};
        }
        return fail(fmt::format("Cannot compare {} with {}", formula_type_name(l), formula_type_name(r)));
      default: {
        auto orderable = [](const FormulaValueType& t) { return is<vt::Number>(t) || is<vt::Text>(t) || is<vt::Date>(t); };
        if (is<vt::Unknown>(l)) return FormulaValueType{vt::Boolean{}};
        // Equal types are not enough, as only number, text and date have an order: two booleans
        // fail with "boolean values cannot be ordered", while a number against a text goes on to
        // the last message.
        if (is<vt::Unknown>(r) || l == r) {
          if (orderable(l)) return FormulaValueType{vt::Boolean{}};
          return fail(formula_type_name(l) + " values cannot be ordered");
        }
        return fail(fmt::format("Cannot order {} and {} values", formula_type_name(l), formula_type_name(r)));
      }
    }
  }

  Result<FormulaValueType> visit(const ast::Conditional& n, const Scope& scope) {
    QX_TRY_VOID(expect_formula_type(QX_TRY(node(*n.condition, scope)), Kind::boolean, "conditional condition"));
    // Both branches are inferred even when the condition is a constant, so an error in a branch
    // that would not be taken still fails the formula.
    FormulaValueType a = QX_TRY(node(*n.whenTrue, scope));
    FormulaValueType b = QX_TRY(node(*n.whenFalse, scope));
    return join_formula_types(a, b);
  }

  Result<FormulaValueType> visit(const ast::Call& n, const Scope& scope) { return call(n.functionName, n.arguments, scope); }

  Result<FormulaValueType> call(const std::string& name, const std::vector<FormulaAstNode>& args, const Scope& scope) {
    const std::size_t count = args.size();
    // Same rules as the conditional node: a boolean condition, then the joined type of both
    // branches.
    if (name == "if") {
      if (count != 3) return fail(count_message(name, 3, 3));
      QX_TRY_VOID(expect_formula_type(QX_TRY(node(args[0], scope)), Kind::boolean, "if condition"));
      FormulaValueType a = QX_TRY(node(args[1], scope));
      FormulaValueType b = QX_TRY(node(args[2], scope));
      return join_formula_types(a, b);
    }
    if (name == "ifs") {
      if (count < 3) return fail(count_message(name, 3, std::nullopt));
      // Pairs plus one fallback make an odd count, so an even one means a value or the fallback
      // was left out.
      if (count % 2 == 0) return fail("ifs() requires condition/value pairs followed by a fallback");
      FormulaValueType out = vt::Empty{};
      // Stops before the fallback: with five arguments i takes 0 and 2, and argument 4 is joined
      // after the loop.
      for (std::size_t i = 0; i + 1 < count; i += 2) {
        QX_TRY_VOID(expect_formula_type(QX_TRY(node(args[i], scope)), Kind::boolean, "ifs condition"));
        out = QX_TRY(join_formula_types(out, QX_TRY(node(args[i + 1], scope))));
      }
      out = QX_TRY(join_formula_types(out, QX_TRY(node(args.back(), scope))));
      // Values that are all null leave nothing to go by, so the result is unknown; if() keeps
      // empty in the same case.
      if (is<vt::Empty>(out)) out = vt::Unknown{};
      return out;
    }
    if (name == "let") {
      if (count != 3) return fail(count_message(name, 3, 3));
      // The first argument is read as a name and is not inferred, since looking it up before it is
      // bound would fail as an unknown variable.
      const auto* variable = std::get_if<ast::Variable>(&args[0]);
      if (!variable) return fail("let() requires a variable name as its first argument");
      // Inferred in the outer scope, so the bound value cannot refer to the name being defined,
      // though it can use an outer variable of that name.
      FormulaValueType bound = QX_TRY(node(args[1], scope));
      Scope child = scope;
      child.insert_or_assign(variable->name, std::move(bound));
      return node(args[2], child);
    }
    if (name == "lets") {
      if (count < 3) return fail(count_message(name, 3, std::nullopt));
      if (count % 2 == 0) return fail("lets() requires name/value pairs followed by an expression");
      Scope child = scope;
      for (std::size_t i = 0; i + 1 < count; i += 2) {
        const auto* variable = std::get_if<ast::Variable>(&args[i]);
        if (!variable) return fail("lets() requires variable names before each bound value");
        // Uses the growing child scope, so a value may refer to names bound before it. In lets(a,
        // 1, b, a + 1, b * 2), a is number, which makes b number and then the whole call number.
        FormulaValueType bound = QX_TRY(node(args[i + 1], child));
        child.insert_or_assign(variable->name, std::move(bound));
      }
      return node(args.back(), child);
    }
    // The second argument is an expression, not a function value: it is inferred once, with
    // current bound to the element type and index to number. These names hide outer variables of
    // the same name, including those of an enclosing map or filter.
    if (name == "map" || name == "filter" || name == "find" || name == "findIndex" || name == "some" ||
        name == "every") {
      if (count != 2) return fail(count_message(name, 2, 2));
      FormulaValueType list = QX_TRY(node(args[0], scope));
      QX_TRY_VOID(expect_formula_type(list, Kind::list, name));
      const FormulaValueType* element = element_of(list);
      // A list argument of unknown or empty type passes the check above without having an element
      // type, so current becomes unknown.
      FormulaValueType item = element ? *element : FormulaValueType{vt::Unknown{}};
      Scope child = scope;
      child.insert_or_assign("current", item);
      child.insert_or_assign("index", FormulaValueType{vt::Number{}});
      FormulaValueType callback = QX_TRY(node(args[1], child));
      // Only map accepts a callback of whatever type, because that type becomes its element type;
      // the other forms use the callback as a yes or no test.
      if (name != "map") QX_TRY_VOID(expect_formula_type(callback, Kind::boolean, name + " condition"));
      if (name == "map") return FormulaValueType::list_of(std::move(callback));
      if (name == "filter") return FormulaValueType::list_of(std::move(item));
      if (name == "find") return item;
      if (name == "findIndex") return FormulaValueType{vt::Number{}};
      return FormulaValueType{vt::Boolean{}};
    }
    std::optional<Signature> sig = signature_of(name);
    if (!sig) return fail("Unsupported Formula function for type inference: " + name);
    // The count is checked before the arguments are inferred, so a wrong count is reported ahead
    // of errors inside them.
    if (count < sig->min || (sig->max && count > *sig->max)) return fail(count_message(name, sig->min, sig->max));
    std::vector<FormulaValueType> types;
    for (const auto& arg : args) types.push_back(QX_TRY(node(arg, scope)));
    if (sig->numeric_aggregate) {
      for (const auto& t : types) {
        auto numeric = [](const FormulaValueType& x) { return is<vt::Unknown>(x) || is<vt::Empty>(x) || is<vt::Number>(x); };
        const FormulaValueType* element = element_of(t);
        // Looks one list level deep: sum([1, 2], 3) passes, while a list of lists of numbers is
        // refused. An unknown or empty element type is accepted too.
        if (numeric(t) || (element && numeric(*element))) continue;
        return fail(fmt::format("{} expects numbers or lists of numbers, but received {}", name, formula_type_name(t)));
      }
      return FormulaValueType{vt::Number{}};
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
      // The fallback serves open-ended functions: a fourth argument to style is checked as text.
      // Functions with no parameters allow no arguments, so the loop does not run and back() is
      // not called on an empty vector.
      Kind kind = i < sig->params.size() ? sig->params[i] : sig->params.back();
      QX_TRY_VOID(expect_formula_type(types[i], kind, name + " argument"));
    }
    const FormulaValueType* first = types.empty() ? nullptr : &types[0];
    // Both pointers refer into types, which is not changed after this point.
    const FormulaValueType* first_element = first ? element_of(*first) : nullptr;
    switch (sig->rule) {
      case ResultRule::element_of_first:
        // No element type means the argument was unknown or empty, so the element is unknown as
        // well.
        return first_element ? *first_element : FormulaValueType{vt::Unknown{}};
      case ResultRule::list_like_first:
        return first_element ? *first : FormulaValueType::list_of(vt::Unknown{});
      case ResultRule::flattened_first:
        // Removes one level only: a list of lists of number becomes list of number, and a list
        // that is already flat keeps its type.
        if (first_element && element_of(*first_element)) return *first_element;
        if (first_element) return *first;
        return FormulaValueType::list_of(vt::Unknown{});
      default: return sig->result;
    }
  }
};

}  // namespace

std::string formula_type_name(const FormulaValueType& type) {
  // Follows the order of alternatives in FormulaValueType and must change with it. Lists recurse,
  // giving names such as "list of list of number".
  switch (type.index()) {
    case 0: return "unknown";
    case 1: return "empty";
    case 2: return "boolean";
    case 3: return "number";
    case 4: return "text";
    case 5: return "date";
    case 6: return "date range";
    default: return "list of " + formula_type_name(*std::get<vt::List>(type).element);
  }
}

Result<FormulaValueType> join_formula_types(const FormulaValueType& a, const FormulaValueType& b) {
  // Equal indexes settle it for plain types, but two lists may differ in their elements and then
  // go on to the element join below.
  if (a.index() == b.index() && (!is<vt::List>(a) || a == b)) return a;
  if (is<vt::Empty>(a)) return b;
  if (is<vt::Empty>(b)) return a;
  // Unknown absorbs a known type, because claiming the known one would promise more than was
  // inferred. Empty is handled earlier and gives way to the other side.
  if (is<vt::Unknown>(a) || is<vt::Unknown>(b)) return FormulaValueType{vt::Unknown{}};
  const FormulaValueType* ea = element_of(a);
  const FormulaValueType* eb = element_of(b);
  // Lists join element by element, so list of number with list of unknown gives list of unknown. A
  // list against a non-list leaves one pointer null and fails.
  if (ea && eb) return FormulaValueType::list_of(QX_TRY(join_formula_types(*ea, *eb)));
  return fail(fmt::format("Branches return incompatible {} and {} values", formula_type_name(a), formula_type_name(b)));
}

Result<FormulaValueType> infer_formula_output_type(const FormulaAstNode& tree,
                                                   const std::vector<workspace::PropertyDef>& properties) {
  // Kept in a local because Inference refers to it for the whole walk. The walk starts with no
  // variables, so a name is known only inside a form that binds it.
  PropertyDefIndex index = index_property_defs_by_id(properties);
  Inference inference{index};
  return inference.node(tree, Scope{});
}

}  // namespace quorex::formula
