#pragma once

// The value one formula yields for one cell.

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

inline auto json_description(json::Tag<Empty>) { return json::record<Empty>("Empty").objects_only(); }
inline auto json_description(json::Tag<Boolean>) {
  return json::record<Boolean>("Boolean", json::required("value", &Boolean::value)).objects_only();
}
inline auto json_description(json::Tag<Number>) {
  return json::record<Number>("Number", json::required("value", &Number::value)).objects_only();
}
inline auto json_description(json::Tag<Text>) {
  return json::record<Text>("Text", json::required("value", &Text::value), json::defaulted("spans", &Text::spans))
      .objects_only();
}
inline auto json_description(json::Tag<Date>) {
  return json::record<Date>("Date", json::required("start", &Date::start), json::optional("end", &Date::end),
                            json::required("includeTime", &Date::includeTime))
      .objects_only();
}
inline auto json_description(json::Tag<List>) {
  return json::record<List>("List", json::required("items", &List::items)).objects_only();
}

}  // namespace value

inline auto json_description(json::Tag<FormulaValue>) {
  return json::tagged<FormulaValue::Base>("FormulaValue", "kind",
                                          {"empty", "boolean", "number", "text", "date", "list"})
      .objects_only();
}

}  // namespace quorex::formula

template <>
struct quorex::json::Write<quorex::formula::FormulaValue> : quorex::json::RecordWrite<quorex::formula::FormulaValue> {};

QX_JSON_READ_ONCE(quorex::formula::FormulaValue)
