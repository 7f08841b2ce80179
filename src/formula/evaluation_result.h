#pragma once

// What a formula cell answers: a ready value with its type, pending, or an error with its
// diagnostics; and the cell record of the workspace-cell replies.

#include <concepts>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "formula/json_forms.h"
#include "formula/source_span.h"
#include "formula/value.h"
#include "formula/value_type.h"
#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::formula {

enum class FormulaDiagnosticSeverity { error, warning, info };

struct FormulaDiagnostic {
  std::string code;
  FormulaDiagnosticSeverity severity = FormulaDiagnosticSeverity::error;
  std::string message;
  FormulaSourceSpan span;
  std::optional<std::string> suggestion;
  friend bool operator==(const FormulaDiagnostic&, const FormulaDiagnostic&) = default;
};

namespace evaluation {

struct Ready {
  FormulaValue value;
  FormulaValueType valueType;
  std::vector<std::string> dependencies;
};
struct Pending {};
struct Error {
  std::string code;
  std::string message;
  std::vector<FormulaDiagnostic> diagnostics;
};

}  // namespace evaluation

struct FormulaEvaluationResult : std::variant<evaluation::Ready, evaluation::Pending, evaluation::Error> {
  using Base = std::variant<evaluation::Ready, evaluation::Pending, evaluation::Error>;
  using Base::Base;
  FormulaEvaluationResult() = default;
  FormulaEvaluationResult(Base base) : Base(std::move(base)) {}
  const Base& base() const { return *this; }
};

// Values by formula_values_eq, everything else exactly.
bool operator==(const FormulaEvaluationResult& a, const FormulaEvaluationResult& b);

// The type of a computed value: a date with an end is a date range; a list's element is the
// one type its non-empty items share, "unknown" when they differ or when there are none.
FormulaValueType formula_value_type_of(const FormulaValue& value);

// One answered cell. The property value record belongs to the workspace records, which
// write it; `P` is that record.
template <class P>
struct WorkspaceCellValue {
  std::string fileId;
  std::string filePath;
  std::string propertyId;
  std::optional<P> value;
};

template <class W>
void write_json(W& w, FormulaDiagnosticSeverity severity);
// "code", "severity", "message", "span", and "suggestion" only when present.
template <class W>
void write_json(W& w, const FormulaDiagnostic& diagnostic);
// "status" first; a pending result is its status alone; "diagnostics" only when not empty.
template <class W>
void write_json(W& w, const FormulaEvaluationResult& result);

// "fileId", "filePath", "propertyId", "value" (null without a value).
template <class P>
Status write_workspace_cell_value(json::Writer& w, const WorkspaceCellValue<P>& cell) {
  w.begin_object();
  w.key("fileId");
  w.string(cell.fileId);
  w.key("filePath");
  w.string(cell.filePath);
  w.key("propertyId");
  w.string(cell.propertyId);
  QX_TRY_VOID(json::write_field(w, "value", cell.value));
  w.end_object();
  return {};
}

template <std::same_as<FormulaDiagnosticSeverity> T>
auto json_description(json::Tag<T>) {
  using S = T;
  return json::names<S>({{S::error, "error"}, {S::warning, "warning"}, {S::info, "info"}});
}

template <std::same_as<FormulaDiagnostic> T>
auto json_description(json::Tag<T>) {
  using D = T;
  return json::record<D>("FormulaDiagnostic", json::required("code", &D::code),
                         json::required("severity", &D::severity), json::required("message", &D::message),
                         json::required("span", &D::span), json::optional("suggestion", &D::suggestion))
      .objects_only();
}

namespace evaluation {

template <std::same_as<Ready> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Ready", json::required("value", &T::value), json::required("valueType", &T::valueType),
                         json::required("dependencies", &T::dependencies))
      .arrays_in_trees_only();
}
template <std::same_as<Pending> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Pending").arrays_in_trees_only();
}
template <std::same_as<Error> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Error", json::required("code", &T::code), json::required("message", &T::message),
                         json::defaulted("diagnostics", &T::diagnostics))
      .arrays_in_trees_only();
}

}  // namespace evaluation

template <std::same_as<FormulaEvaluationResult> T>
auto json_description(json::Tag<T>) {
  return json::tagged<typename T::Base>("FormulaEvaluationResult", "status", {"ready", "pending", "error"})
      .arrays_in_trees_only();
}

}  // namespace quorex::formula

template <>
struct quorex::json::Write<quorex::formula::FormulaDiagnostic>
    : quorex::json::RecordWrite<quorex::formula::FormulaDiagnostic> {};
template <>
struct quorex::json::Write<quorex::formula::FormulaEvaluationResult>
    : quorex::json::RecordWrite<quorex::formula::FormulaEvaluationResult> {};
template <class P>
struct quorex::json::Write<quorex::formula::WorkspaceCellValue<P>> {
  static Status write(Writer& w, const formula::WorkspaceCellValue<P>& cell) {
    return formula::write_workspace_cell_value(w, cell);
  }
};

QX_JSON_READ_ONCE(quorex::formula::FormulaDiagnosticSeverity)
QX_JSON_READ_ONCE(quorex::formula::FormulaDiagnostic)
QX_JSON_READ_ONCE(quorex::formula::FormulaEvaluationResult)
