/*
 * Compares cell results, derives the type of a computed value and writes results as JSON. The
 * variant's index steers all three: it picks the fields to compare, the type to report and the
 * status to print. Writing nests from a result to its diagnostics, and from each of them to its
 * severity and span. The writers are templates defined in this unit, so the instantiations at the
 * end are what other units link against.
 */
#include "formula/evaluation_result.h"

namespace quorex::formula {

bool operator==(const FormulaEvaluationResult& a, const FormulaEvaluationResult& b) {
  // Must come first: `std::get` on `b` below throws when the alternatives differ.
  if (a.index() != b.index()) return false;
  if (auto* x = std::get_if<evaluation::Ready>(&a)) {
    const auto& y = std::get<evaluation::Ready>(b);
    return formula_values_eq(x->value, y.value) && x->valueType == y.valueType && x->dependencies == y.dependencies;
  }
  if (auto* x = std::get_if<evaluation::Error>(&a)) {
    const auto& y = std::get<evaluation::Error>(b);
    return x->code == y.code && x->message == y.message && x->diagnostics == y.diagnostics;
  }
  // Both are pending, which has no fields to compare.
  return true;
}

FormulaValueType formula_value_type_of(const FormulaValue& value) {
  switch (value.index()) {
    case 0: return value_type::Empty{};
    case 1: return value_type::Boolean{};
    case 2: return value_type::Number{};
    case 3: return value_type::Text{};
    case 4:
      if (std::get<value::Date>(value).end) return value_type::DateRange{};
      return value_type::Date{};
    default: break;
  }
  FormulaValueType element = value_type::Unknown{};
  // While unsettled, each item's type replaces `element`, so leading empties don't decide it. The
  // items empty, 1, empty, 2 give number; 1 and "a" give unknown and end the loop at "a".
  bool settled = false;
  for (const auto& item : std::get<value::List>(value).items) {
    FormulaValueType type = formula_value_type_of(item);
    if (!settled) {
      element = std::move(type);
      settled = !std::holds_alternative<value_type::Unknown>(element) &&
                !std::holds_alternative<value_type::Empty>(element);
      continue;
    }
    if (std::holds_alternative<value_type::Empty>(type) || type == element) continue;
    element = value_type::Unknown{};
    break;
  }
  return FormulaValueType::list_of(std::move(element));
}

template <class W>
void write_json(W& w, FormulaDiagnosticSeverity severity) {
  // Indexed by the enum's value, so the order must follow `FormulaDiagnosticSeverity`.
  static constexpr std::string_view names[] = {"error", "warning", "info"};
  w.string(names[static_cast<int>(severity)]);
}

template <class W>
void write_json(W& w, const FormulaDiagnostic& d) {
  w.begin_object();
  w.key("code");
  w.string(d.code);
  w.key("severity");
  write_json(w, d.severity);
  w.key("message");
  w.string(d.message);
  w.key("span");
  write_json(w, d.span);
  if (d.suggestion) {
    w.key("suggestion");
    w.string(*d.suggestion);
  }
  w.end_object();
}

template <class W>
void write_json(W& w, const FormulaEvaluationResult& result) {
  // In the order of the variant's alternatives; index 1 is pending, which matches neither branch
  // below and so writes no further key.
  static constexpr std::string_view statuses[] = {"ready", "pending", "error"};
  w.begin_object();
  w.key("status");
  w.string(statuses[result.index()]);
  if (auto* ready = std::get_if<evaluation::Ready>(&result)) {
    w.key("value");
    write_json(w, ready->value);
    w.key("valueType");
    write_json(w, ready->valueType);
    w.key("dependencies");
    w.begin_array();
    for (const auto& id : ready->dependencies) w.string(id);
    w.end_array();
  } else if (auto* error = std::get_if<evaluation::Error>(&result)) {
    w.key("code");
    w.string(error->code);
    w.key("message");
    w.string(error->message);
    if (!error->diagnostics.empty()) {
      w.key("diagnostics");
      w.begin_array();
      for (const auto& d : error->diagnostics) write_json(w, d);
      w.end_array();
    }
  }
  w.end_object();
}

QX_FORMULA_WRITERS(FormulaDiagnosticSeverity)
QX_FORMULA_WRITERS(const FormulaDiagnostic&)
QX_FORMULA_WRITERS(const FormulaEvaluationResult&)

}  // namespace quorex::formula

QX_JSON_READER(quorex::formula::FormulaDiagnosticSeverity)
QX_JSON_READER(quorex::formula::FormulaDiagnostic)
QX_JSON_READER(quorex::formula::FormulaEvaluationResult)
