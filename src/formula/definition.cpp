/*
 * Writes formula definitions and their graph layout as JSON and reads them back. Writing is done
 * by hand, key by key, while reading goes through the field descriptions in the header, so a key
 * renamed or added on one side must be changed on the other. Text and parsed trees enter through
 * different Reader overloads but use the same descriptions.
 */
#include "formula/definition.h"

namespace quorex::formula {

template <class W>
void write_json(W& w, const FormulaGraphPosition& p) {
  w.begin_object();
  w.key("x");
  w.number(p.x);
  w.key("y");
  w.number(p.y);
  w.end_object();
}

template <class W>
void write_json(W& w, const FormulaGraphViewport& v) {
  w.begin_object();
  w.key("x");
  w.number(v.x);
  w.key("y");
  w.number(v.y);
  w.key("zoom");
  w.number(v.zoom);
  w.end_object();
}

// The five required members are written even when empty, so no dependencies gives [], because the
// reader insists on them.
template <class W>
void write_json(W& w, const FormulaDefinition& d) {
  w.begin_object();
  w.key("version");
  w.integer(d.version);
  w.key("source");
  w.string(d.source);
  w.key("ast");
  write_json(w, d.ast);
  w.key("outputType");
  write_json(w, d.outputType);
  w.key("dependencies");
  w.begin_array();
  for (const auto& id : d.dependencies) w.string(id);
  w.end_array();
  // Can be left out because the description gives "layout" a default: an empty map written and
  // read back is still empty.
  if (!d.layout.empty()) {
    w.key("layout");
    w.begin_object();
    // The map iterates in key order, so equal layouts are written in the same order whatever order
    // their nodes were added in.
    for (const auto& [id, position] : d.layout) {
      // Stops a long layout early once the writer has refused; the open objects are then left
      // unclosed.
      if (w.refused()) return;
      w.key(id);
      write_json(w, position);
    }
    w.end_object();
  }
  if (d.viewport) {
    w.key("viewport");
    write_json(w, *d.viewport);
  }
  w.end_object();
}

// The write_json bodies are templates visible only in this file, so the instances other files link
// against have to come from here.
QX_FORMULA_WRITERS(const FormulaGraphPosition&)
QX_FORMULA_WRITERS(const FormulaGraphViewport&)
QX_FORMULA_WRITERS(const FormulaDefinition&)

Result<FormulaDefinition, json::ReadError> deserialize_formula_definition(json::TextSource source) {
  return json::read_described<FormulaDefinition>(source);
}

Result<FormulaGraphViewport, json::ReadError> deserialize_formula_graph_viewport(json::TextSource source) {
  return json::read_described<FormulaGraphViewport>(source);
}

Result<FormulaGraphPosition, json::ReadError> deserialize_formula_graph_position(json::TextSource source) {
  return json::read_described<FormulaGraphPosition>(source);
}

}  // namespace quorex::formula

// The text readers are the named ones above; a parsed tree is read through the descriptions.
#define QX_FORMULA_DEFINITION_READER(T, text_reader)                                                     \
  ::quorex::Result<T, ::quorex::json::ReadError> quorex::json::Reader<T>::read_from(ValueSource source) { \
    return read_described<T>(source);                                                                     \
  }                                                                                                       \
  ::quorex::Result<T, ::quorex::json::ReadError> quorex::json::Reader<T>::read_from(TextSource source) {  \
    return text_reader(source);                                                                           \
  }                                                                                                       \
  ::quorex::Result<T, ::quorex::json::ReadError> quorex::json::Reader<T>::read(const Value& value) {      \
    return from_value<T>(value);                                                                          \
  }

// These stand outside quorex::formula because the macro defines members of quorex::json::Reader by
// qualified name, which the language allows only from an enclosing namespace.
QX_FORMULA_DEFINITION_READER(quorex::formula::FormulaGraphPosition, quorex::formula::deserialize_formula_graph_position)
QX_FORMULA_DEFINITION_READER(quorex::formula::FormulaGraphViewport, quorex::formula::deserialize_formula_graph_viewport)
QX_FORMULA_DEFINITION_READER(quorex::formula::FormulaDefinition, quorex::formula::deserialize_formula_definition)
