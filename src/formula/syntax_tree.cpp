/*
 * Compares formula syntax trees and writes them as JSON. Both jobs handle the fields that all
 * nodes share first, then visit the concrete node kind and recurse into its children, so their
 * call depth grows with the tree's nesting. Operators and kinds are turned into names by position
 * in the tables below. Once an output refuses more, the writers stop descending, so a measurement
 * that is over its limit doesn't walk the rest of a large tree.
 */
#include "formula/syntax_tree.h"

namespace quorex::formula {
namespace {

// Indexed by the node variant's `index()`, so the order must be that of its alternatives; index 5
// gives "binary".
constexpr std::string_view kKinds[] = {"literal", "list", "property", "variable",
                                       "unary",   "binary", "conditional", "call"};

constexpr std::string_view kUnary[] = {"positive", "negative", "not"};
// Indexed by the operator's numeric value, as `kUnary` is. An operator inserted in the middle of
// the enum needs its name at the same place here, or those after it are written under a
// neighbour's name.
constexpr std::string_view kBinary[] = {"add",       "subtract",           "multiply",     "divide",
                                        "modulo",    "power",              "equal",        "not-equal",
                                        "less-than", "less-than-or-equal", "greater-than", "greater-than-or-equal",
                                        "and",       "or"};

// Literals of different types are never equal, so 1 differs from true and from "1". Numbers follow
// `double` comparison: 0.0 equals -0.0, and NaN equals nothing, not even itself, so a tree that
// holds a NaN literal is unequal to its own copy.
bool literals_equal(const FormulaLiteralValue& a, const FormulaLiteralValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* x = std::get_if<double>(&a)) return *x == std::get<double>(b);
  return a == b;
}

// Order counts: the items 1, 2 don't equal 2, 1. The sizes are compared first because the loop
// indexes both vectors by the length of `a`.
bool nodes_equal(const std::vector<FormulaAstNode>& a, const std::vector<FormulaAstNode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view operator_name(FormulaUnaryOperator op) { return kUnary[static_cast<int>(op)]; }
std::string_view operator_name(FormulaBinaryOperator op) { return kBinary[static_cast<int>(op)]; }

const std::string& FormulaAstNode::id() const {
  // The lambda's explicit reference return type is essential: without it the id would be returned
  // as a copy, and this function would hand out a reference to a destroyed temporary. The
  // reference stays tied to the node's lifetime.
  return std::visit([](const auto& n) -> const std::string& { return n.id; }, base());
}

const FormulaSourceSpan& FormulaAstNode::span() const {
  return std::visit([](const auto& n) -> const FormulaSourceSpan& { return n.span; }, base());
}

// Identity and position are part of equality, so the same expression with other ids, or shifted by
// one space in the source, compares unequal.
bool operator==(const FormulaAstNode& a, const FormulaAstNode& b) {
  if (a.index() != b.index() || a.id() != b.id() || a.span() != b.span()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        // Can't throw, since the index check above has shown that `b` holds the same alternative.
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, ast::Literal>) {
          return literals_equal(x.value, y.value);
        } else if constexpr (std::is_same_v<T, ast::List>) {
          return nodes_equal(x.items, y.items);
        } else if constexpr (std::is_same_v<T, ast::Property>) {
          return x.propertyId == y.propertyId && x.propertyName == y.propertyName;
        } else if constexpr (std::is_same_v<T, ast::Variable>) {
          return x.name == y.name;
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          return x.op == y.op && x.operand == y.operand;
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          return x.op == y.op && x.left == y.left && x.right == y.right;
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          return x.whenTrue == y.whenTrue && x.whenFalse == y.whenFalse && x.condition == y.condition;
        } else {
          // The remaining kind is a call. A new alternative without these two members would fail
          // to compile here, and it needs a branch of its own.
          return x.functionName == y.functionName && nodes_equal(x.arguments, y.arguments);
        }
      },
      a.base());
}

template <class W>
void write_json(W& w, FormulaUnaryOperator op) {
  w.string(operator_name(op));
}

template <class W>
void write_json(W& w, FormulaBinaryOperator op) {
  w.string(operator_name(op));
}

// Writes the bare JSON value: null for the empty alternative, otherwise a boolean, number or
// string. The type isn't named, so a reader must tell it from the JSON value itself.
template <class W>
void write_json(W& w, const FormulaLiteralValue& literal) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          w.null();
        } else if constexpr (std::is_same_v<T, bool>) {
          w.boolean(v);
        } else if constexpr (std::is_same_v<T, double>) {
          w.number(v);
        } else {
          w.string(v);
        }
      },
      literal);
}

namespace {

template <class W>
void write_nodes(W& w, std::string_view key, const std::vector<FormulaAstNode>& nodes) {
  w.key(key);
  w.begin_array();
  for (const auto& node : nodes) {
    // Ends the loop at the first refusal instead of visiting every remaining sibling. The array is
    // left open, which does no harm to a measurement, as `measure_json` returns the failed status
    // before it looks at the size.
    if (w.refused()) return;
    write_json(w, node);
  }
  w.end_array();
}

// Dereferences the box without a check, so operands and branches must be filled before a node is
// written.
template <class W>
void write_child(W& w, std::string_view key, const Box<FormulaAstNode>& node) {
  w.key(key);
  write_json(w, *node);
}

}  // namespace

template <class W>
void write_json(W& w, const FormulaAstNode& node) {
  // Cuts off the recursion for single children as well, since `write_child` calls this function
  // without testing the output.
  if (w.refused()) return;
  w.begin_object();
  w.key("kind");
  // For 1 + 2 the node gets "kind":"binary", its id and span, then "operator":"add", and the two
  // literals as "left" and "right".
  w.string(kKinds[node.index()]);
  w.key("id");
  w.string(node.id());
  w.key("span");
  write_json(w, node.span());
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Literal>) {
          w.key("value");
          write_json(w, n.value);
        } else if constexpr (std::is_same_v<T, ast::List>) {
          write_nodes(w, "items", n.items);
        } else if constexpr (std::is_same_v<T, ast::Property>) {
          w.key("propertyId");
          w.string(n.propertyId);
          w.key("propertyName");
          w.string(n.propertyName);
        } else if constexpr (std::is_same_v<T, ast::Variable>) {
          w.key("name");
          w.string(n.name);
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          w.key("operator");
          write_json(w, n.op);
          write_child(w, "operand", n.operand);
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          w.key("operator");
          write_json(w, n.op);
          write_child(w, "left", n.left);
          write_child(w, "right", n.right);
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          // The branches are written before the condition. Reordering these calls changes the key
          // order of the text, though not its length.
          write_child(w, "whenTrue", n.whenTrue);
          write_child(w, "whenFalse", n.whenFalse);
          write_child(w, "condition", n.condition);
        } else {
          w.key("functionName");
          w.string(n.functionName);
          write_nodes(w, "arguments", n.arguments);
        }
      },
      node.base());
  w.end_object();
}

QX_FORMULA_WRITERS(FormulaUnaryOperator)
QX_FORMULA_WRITERS(FormulaBinaryOperator)
QX_FORMULA_WRITERS(const FormulaLiteralValue&)
QX_FORMULA_WRITERS(const FormulaAstNode&)

}  // namespace quorex::formula

// These stand for the `QX_JSON_READ_ONCE` lines of the headers; the source span's reader is placed
// here beside the tree's, as its own header holds only that line.
QX_JSON_READER(quorex::formula::FormulaUnaryOperator)
QX_JSON_READER(quorex::formula::FormulaBinaryOperator)
QX_JSON_READER(quorex::formula::FormulaAstNode)

QX_JSON_READER(quorex::formula::FormulaSourceSpan)
