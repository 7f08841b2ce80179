#pragma once

// The value one formula yields for one cell.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "formula/json_forms.h"
#include "formula/rich_text.h"
#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::formula {

struct FormulaValue;

namespace value {

struct Empty {};
struct Boolean {
  bool value = false;
};
struct Number {
  double value = 0;
};
struct Text {
  std::string value;
  std::vector<FormulaRichTextSpan> spans;  // empty for plain text
};
// Milliseconds since the Unix epoch; a date with an end is a range.
struct Date {
  std::int64_t start = 0;
  std::optional<std::int64_t> end;
  bool includeTime = false;
};
struct List {
  std::vector<FormulaValue> items;
};

}  // namespace value

struct FormulaValue : std::variant<value::Empty, value::Boolean, value::Number, value::Text, value::Date, value::List> {
  using Base = std::variant<value::Empty, value::Boolean, value::Number, value::Text, value::Date, value::List>;
  using Base::Base;
  FormulaValue() = default;
  FormulaValue(Base base) : Base(std::move(base)) {}
  const Base& base() const { return *this; }
};

// Same variant and equal contents; numbers by IEEE equality, texts with their spans.
bool formula_values_eq(const FormulaValue& a, const FormulaValue& b);

// Compact JSON: "kind" first, then the fields; no "spans" for plain text, no "end" for a
// single date, numbers in the records' notation (not finite: null).
template <class W>
void write_json(W& w, const FormulaValue& value);

namespace value {

template <std::same_as<Empty> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Empty").objects_only();
}
template <std::same_as<Boolean> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Boolean", json::required("value", &T::value)).objects_only();
}
template <std::same_as<Number> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Number", json::required("value", &T::value)).objects_only();
}
template <std::same_as<Text> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Text", json::required("value", &T::value), json::defaulted("spans", &T::spans))
      .objects_only();
}
template <std::same_as<Date> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("Date", json::required("start", &T::start), json::optional("end", &T::end),
                         json::required("includeTime", &T::includeTime))
      .objects_only();
}
template <std::same_as<List> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("List", json::required("items", &T::items)).objects_only();
}

}  // namespace value

template <std::same_as<FormulaValue> T>
auto json_description(json::Tag<T>) {
  return json::tagged<typename T::Base>("FormulaValue", "kind", {"empty", "boolean", "number", "text", "date", "list"})
      .objects_only();
}

}  // namespace quorex::formula

template <>
struct quorex::json::Write<quorex::formula::FormulaValue> : quorex::json::RecordWrite<quorex::formula::FormulaValue> {};

QX_JSON_READ_ONCE(quorex::formula::FormulaValue)
