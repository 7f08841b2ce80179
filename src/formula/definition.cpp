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
  if (!d.layout.empty()) {
    w.key("layout");
    w.begin_object();
    for (const auto& [id, position] : d.layout) {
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

QX_FORMULA_WRITERS(const FormulaGraphPosition&)
QX_FORMULA_WRITERS(const FormulaGraphViewport&)
QX_FORMULA_WRITERS(const FormulaDefinition&)

}  // namespace quorex::formula

QX_JSON_READER(quorex::formula::FormulaGraphPosition)
QX_JSON_READER(quorex::formula::FormulaGraphViewport)
QX_JSON_READER(quorex::formula::FormulaDefinition)
