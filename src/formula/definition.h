#pragma once

// A formula property's whole formula: source, syntax tree, output type, dependencies and the
// graph editor's layout.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formula/json_forms.h"
#include "formula/syntax_tree.h"
#include "formula/value_type.h"
#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::formula {

// A graph node's position on the canvas, in canvas units.
struct FormulaGraphPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const FormulaGraphPosition&, const FormulaGraphPosition&) = default;
};

// The canvas's pan offset in screen pixels and its zoom.
struct FormulaGraphViewport {
  double x = 0;
  double y = 0;
  double zoom = 1;
  friend bool operator==(const FormulaGraphViewport&, const FormulaGraphViewport&) = default;
};

struct FormulaDefinition {
  std::uint32_t version = 0;
  std::string source;
  FormulaAstNode ast;
  FormulaValueType outputType;
  std::vector<std::string> dependencies;
  std::map<std::string, FormulaGraphPosition> layout;  // keyed by node id
  std::optional<FormulaGraphViewport> viewport;
  friend bool operator==(const FormulaDefinition&, const FormulaDefinition&) = default;
};

template <class W>
void write_json(W& w, const FormulaGraphPosition& position);
template <class W>
void write_json(W& w, const FormulaGraphViewport& viewport);
// "layout" only when it has entries, "viewport" only when present.
template <class W>
void write_json(W& w, const FormulaDefinition& definition);

template <std::same_as<FormulaGraphPosition> T>
auto json_description(json::Tag<T>) {
  using P = T;
  return json::record<P>("FormulaGraphPosition", json::required("x", &P::x), json::required("y", &P::y));
}

template <std::same_as<FormulaGraphViewport> T>
auto json_description(json::Tag<T>) {
  using V = T;
  return json::record<V>("FormulaGraphViewport", json::required("x", &V::x), json::required("y", &V::y),
                         json::required("zoom", &V::zoom));
}

template <std::same_as<FormulaDefinition> T>
auto json_description(json::Tag<T>) {
  using D = T;
  return json::record<D>("FormulaDefinition", json::required("version", &D::version),
                         json::required("source", &D::source), json::required("ast", &D::ast),
                         json::required("outputType", &D::outputType),
                         json::required("dependencies", &D::dependencies), json::defaulted("layout", &D::layout),
                         json::optional("viewport", &D::viewport));
}

// The readers of the stored text form: an object, or an array of the fields in declaration
// order; a `layout` member given twice keeps the later position. Errors carry their line and
// column.
Result<FormulaDefinition, json::ReadError> deserialize_formula_definition(json::TextSource source);
Result<FormulaGraphViewport, json::ReadError> deserialize_formula_graph_viewport(json::TextSource source);
Result<FormulaGraphPosition, json::ReadError> deserialize_formula_graph_position(json::TextSource source);

}  // namespace quorex::formula

template <>
struct quorex::json::Write<quorex::formula::FormulaGraphPosition>
    : quorex::json::RecordWrite<quorex::formula::FormulaGraphPosition> {};
template <>
struct quorex::json::Write<quorex::formula::FormulaGraphViewport>
    : quorex::json::RecordWrite<quorex::formula::FormulaGraphViewport> {};
template <>
struct quorex::json::Write<quorex::formula::FormulaDefinition>
    : quorex::json::RecordWrite<quorex::formula::FormulaDefinition> {};

QX_JSON_READ_ONCE(quorex::formula::FormulaGraphPosition)
QX_JSON_READ_ONCE(quorex::formula::FormulaGraphViewport)
QX_JSON_READ_ONCE(quorex::formula::FormulaDefinition)
