/*
 * Represents a formula as a recursive variant: alternatives with children hold them as further
 * nodes, in a vector or in a Box. To read JSON, the description of FormulaAstNode picks an
 * alternative by its "kind" tag, and that alternative's record then reads its own fields, coming
 * back to the node description for children. Literal values carry no tag and go through the Reader
 * specialization near the end, which chooses by JSON type. A new kind therefore needs a struct, a
 * place in the variant, a tag at the same position and a record description.
 */
#pragma once

// The parsed form of a formula: operators, literal values and the eight kinds of node.

#include <concepts>
#include <string>
#include <variant>
#include <vector>

#include "formula/box.h"
#include "formula/source_span.h"
#include "formula/json_forms.h"
#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::formula {

// The underscore is needed because `not` is a reserved token in C++; the JSON name has none.
enum class FormulaUnaryOperator { positive, negative, not_ };

enum class FormulaBinaryOperator {
  add,
  subtract,
  multiply,
  divide,
  modulo,
  power,
  equal,
  not_equal,
  less_than,
  less_than_or_equal,
  greater_than,
  greater_than_or_equal,
  and_,
  or_,
};

std::string_view operator_name(FormulaUnaryOperator op);
std::string_view operator_name(FormulaBinaryOperator op);

// Written without a tag, as the plain JSON value.
using FormulaLiteralValue = std::variant<std::monostate, bool, double, std::string>;

// Declared early so that the structs below can hold vectors and boxes of nodes while the node
// type, which is built from those same structs, is still incomplete.
struct FormulaAstNode;

namespace ast {

struct Literal {
  std::string id;
  FormulaSourceSpan span;
  FormulaLiteralValue value;
};
struct List {
  std::string id;
  FormulaSourceSpan span;
  std::vector<FormulaAstNode> items;
};
struct Property {
  std::string id;
  FormulaSourceSpan span;
  std::string propertyId;
  std::string propertyName;  // the display name when the tree was built; never read by the engine
};
struct Variable {
  std::string id;
  FormulaSourceSpan span;
  std::string name;
};
struct Unary {
  std::string id;
  FormulaSourceSpan span;
  // Gives a default-constructed node a defined operator; in JSON "operator" is listed as a
  // required field, so this is no fallback for input.
  FormulaUnaryOperator op = FormulaUnaryOperator::positive;
  Box<FormulaAstNode> operand;
};
struct Binary {
  std::string id;
  FormulaSourceSpan span;
  FormulaBinaryOperator op = FormulaBinaryOperator::add;
  Box<FormulaAstNode> left;
  Box<FormulaAstNode> right;
};
struct Conditional {
  std::string id;
  FormulaSourceSpan span;
  // Both branches come before the condition, so positional initialization takes whenTrue,
  // whenFalse, condition: in Conditional{id, span, a, b, c} it is c that decides. The description
  // below lists the fields in the same order.
  Box<FormulaAstNode> whenTrue;
  Box<FormulaAstNode> whenFalse;
  Box<FormulaAstNode> condition;
};
struct Call {
  std::string id;
  FormulaSourceSpan span;
  std::string functionName;
  std::vector<FormulaAstNode> arguments;
};

}  // namespace ast

// A struct derived from the variant, not an alias, because an alias could neither be forward
// declared nor name itself among its own alternatives.
struct FormulaAstNode : std::variant<ast::Literal, ast::List, ast::Property, ast::Variable, ast::Unary, ast::Binary,
                                     ast::Conditional, ast::Call> {
  using Base = std::variant<ast::Literal, ast::List, ast::Property, ast::Variable, ast::Unary, ast::Binary,
                            ast::Conditional, ast::Call>;
  using Base::Base;
  // Yields the first alternative: a Literal with an empty id and the monostate value, which is how
  // a null literal is held. Moving another kind to the front would change what a default node is.
  FormulaAstNode() = default;
  // Left implicit so that a plain Base variant, the type the tagged description is built on,
  // converts to a node without a cast.
  FormulaAstNode(Base base) : Base(std::move(base)) {}
  // Gives callers the plain std::variant, for std::visit and for code typed on Base.
  const Base& base() const { return *this; }

  // Usable without knowing the kind, since each of the eight alternatives declares both an id and
  // a span; a new kind has to declare them too.
  const std::string& id() const;
  const FormulaSourceSpan& span() const;
};

// Kinds, ids, spans, texts, operators, literals (numbers by IEEE equality) and child order.
bool operator==(const FormulaAstNode& a, const FormulaAstNode& b);

template <class W>
void write_json(W& w, FormulaUnaryOperator op);
template <class W>
void write_json(W& w, FormulaBinaryOperator op);
template <class W>
void write_json(W& w, const FormulaLiteralValue& literal);
// Every key of the kind is written, in its fixed order.
template <class W>
void write_json(W& w, const FormulaAstNode& node);

// Constrained to exactly one type and found through the argument of Tag<T>. Being a template, its
// body is instantiated only when a description is asked for.
template <std::same_as<FormulaUnaryOperator> T>
auto json_description(json::Tag<T>) {
  using O = T;
  // These strings are matched byte for byte, so "Not" or "not_" is refused.
  return json::names<O>({{O::positive, "positive"}, {O::negative, "negative"}, {O::not_, "not"}});
}

template <std::same_as<FormulaBinaryOperator> T>
auto json_description(json::Tag<T>) {
  using O = T;
  // The strings are the JSON format and independent of the enumerator names: less_than_or_equal is
  // "less-than-or-equal". An enumerator left out of this table still compiles, but its name is
  // then refused on reading and NameTable::write fails for it.
  return json::names<O>({{O::add, "add"},
                         {O::subtract, "subtract"},
                         {O::multiply, "multiply"},
                         {O::divide, "divide"},
                         {O::modulo, "modulo"},
                         {O::power, "power"},
                         {O::equal, "equal"},
                         {O::not_equal, "not-equal"},
                         {O::less_than, "less-than"},
                         {O::less_than_or_equal, "less-than-or-equal"},
                         {O::greater_than, "greater-than"},
                         {O::greater_than_or_equal, "greater-than-or-equal"},
                         {O::and_, "and"},
                         {O::or_, "or"}});
}

namespace ast {

// The record descriptions have to stay inside `ast`: lookup through Tag<T> searches the namespace
// that directly encloses T, not the outer `formula`.
template <std::same_as<Literal> T>
auto json_description(json::Tag<T>) {
  // A null "value" is a legitimate literal, which the Reader below turns into monostate.
  return json::record<T>("Literal", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("value", &T::value))
      .arrays_in_trees_only();
}
template <std::same_as<List> T>
auto json_description(json::Tag<T>) {
  // Each element is a complete node with its own "kind", so lists can nest.
  return json::record<T>("List", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("items", &T::items))
      .arrays_in_trees_only();
}
template <std::same_as<Property> T>
auto json_description(json::Tag<T>) {
  // propertyName is listed as required just like propertyId, although it is display text only.
  return json::record<T>("Property", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("propertyId", &T::propertyId), json::required("propertyName", &T::propertyName))
      .arrays_in_trees_only();
}
template <std::same_as<Variable> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Variable", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("name", &T::name))
      .arrays_in_trees_only();
}
template <std::same_as<Unary> T>
auto json_description(json::Tag<T>) {
  // The JSON key is "operator" while the member is `op`, because `operator` is a C++ keyword.
  return json::record<T>("Unary", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("operator", &T::op), json::required("operand", &T::operand))
      .arrays_in_trees_only();
}
template <std::same_as<Binary> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Binary", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("operator", &T::op), json::required("left", &T::left),
                         json::required("right", &T::right))
      .arrays_in_trees_only();
}
template <std::same_as<Conditional> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Conditional", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("whenTrue", &T::whenTrue), json::required("whenFalse", &T::whenFalse),
                         json::required("condition", &T::condition))
      .arrays_in_trees_only();
}
template <std::same_as<Call> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Call", json::required("id", &T::id), json::required("span", &T::span),
                         json::required("functionName", &T::functionName), json::required("arguments", &T::arguments))
      .arrays_in_trees_only();
}

}  // namespace ast

template <std::same_as<FormulaAstNode> T>
auto json_description(json::Tag<T>) {
  // Tags pair with the alternatives of Base by position, which the compiler cannot check: "unary"
  // stands at index 4 and so selects ast::Unary. Reordering one list without the other would read
  // one kind's fields as another's.
  return json::tagged<typename T::Base>(
             "FormulaAstNode", "kind",
             {"literal", "list", "property", "variable", "unary", "binary", "conditional", "call"})
      .arrays_in_trees_only();
}

}  // namespace quorex::formula

namespace quorex::json {

// Null, a boolean, any number (integers converted) or a string; nothing else.
template <>
struct Reader<formula::FormulaLiteralValue> : ReaderBase<formula::FormulaLiteralValue> {
  template <class S>
  static Result<formula::FormulaLiteralValue, ReadError> read_from(S source) {
    // Works on a whole parsed value because the choice depends on its JSON type; buffered content
    // is first converted to a tree for this.
    return source.with_value([](const Value& v) -> Result<formula::FormulaLiteralValue, ReadError> {
      if (v.is_null()) return formula::FormulaLiteralValue{};
      if (v.is_boolean()) return formula::FormulaLiteralValue{v.get<bool>()};
      // Integers become doubles, so those beyond 2^53 may be rounded: 9007199254740993 is kept as
      // 9007199254740992.
      if (v.is_number()) return formula::FormulaLiteralValue{v.get<double>()};
      if (v.is_string()) return formula::FormulaLiteralValue{v.get<std::string>()};
      // Reached by arrays and objects.
      return fail(untagged_mismatch("FormulaLiteralValue"));
    });
  }
};

// Must be visible before the first use of Write for this type, since a specialization declared
// after an implicit instantiation is ill-formed.
template <>
struct Write<formula::FormulaAstNode> : json::RecordWrite<formula::FormulaAstNode> {};

}  // namespace quorex::json

QX_JSON_READ_ONCE(quorex::formula::FormulaUnaryOperator)
QX_JSON_READ_ONCE(quorex::formula::FormulaBinaryOperator)
QX_JSON_READ_ONCE(quorex::formula::FormulaAstNode)
