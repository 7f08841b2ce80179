/*
 * Builds property lists for tests from formula text: the text is parsed into a tree, the tree is
 * walked for the property ids it reads, and both go into a definition held by a property. Output
 * types are taken as the caller declares them, not inferred, so a test can state one that does not
 * fit the text. The helpers return plain values and share no state between calls.
 */
#pragma once

// Property lists with formula properties written as formula text.

#include <string>
#include <vector>

#include "formula_text.h"
#include "workspace/model/property.h"

namespace quorex::formula::testing {

using workspace::PropertyDef;
using workspace::PropertyType;

inline void collect_references(const FormulaAstNode& node, std::vector<std::string>& out) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Property>) {
          // Keeps ids in order of first use and drops repeats: a formula that reads A, then Y,
          // then A again gives A, Y.
          if (std::find(out.begin(), out.end(), n.propertyId) == out.end()) out.push_back(n.propertyId);
        } else if constexpr (std::is_same_v<T, ast::List>) {
          for (const auto& i : n.items) collect_references(i, out);
        } else if constexpr (std::is_same_v<T, ast::Unary>) {
          collect_references(*n.operand, out);
        } else if constexpr (std::is_same_v<T, ast::Binary>) {
          collect_references(*n.left, out);
          collect_references(*n.right, out);
        } else if constexpr (std::is_same_v<T, ast::Conditional>) {
          collect_references(*n.condition, out);
          collect_references(*n.whenTrue, out);
          collect_references(*n.whenFalse, out);
        } else if constexpr (std::is_same_v<T, ast::Call>) {
          for (const auto& a : n.arguments) collect_references(a, out);
        }
      },
      node.base());
}

inline FormulaDefinition definition(std::string_view text, FormulaValueType output = value_type::Unknown{}) {
  FormulaDefinition d;
  d.version = 1;
  d.source = std::string(text);
  d.ast = formula_tree(text);
  d.outputType = std::move(output);
  // Walks d.ast, so it must come after the parse above.
  collect_references(d.ast, d.dependencies);
  return d;
}

inline PropertyDef property(std::string id, PropertyType type, std::string display = {}) {
  PropertyDef p;
  p.name = id;
  p.displayName = display.empty() ? "P " + id : display;
  // The id is moved last because the name and the default display name are built from it first.
  p.id = std::move(id);
  p.type = type;
  return p;
}

inline PropertyDef formula_property(std::string id, std::string_view text,
                                    FormulaValueType output = value_type::Unknown{}) {
  PropertyDef p = property(std::move(id), PropertyType::Formula);
  // The optional must hold a value before the next line writes through it.
  p.config = workspace::PropertyConfig{};
  p.config->formula = definition(text, std::move(output));
  return p;
}

inline FormulaValueType number_type() { return value_type::Number{}; }
inline FormulaValueType text_type() { return value_type::Text{}; }

}  // namespace quorex::formula::testing
