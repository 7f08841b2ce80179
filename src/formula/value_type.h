/*
 * Models a type as a variant of empty marker structs plus one recursive alternative, the list,
 * which boxes its element type. Reading picks the alternative by "kind" and, for a list, applies
 * the same description to "element", so {"kind":"list","element":{"kind":"text"}} becomes a List
 * around Text. The order of alternatives is shared with the tag list below and the table of kinds
 * in value_type.cpp, and all three must change together.
 */
#pragma once

// The type of a formula's result: declared on a definition, reported with a ready value.

#include <concepts>
#include <variant>

#include "formula/box.h"
#include "formula/json_forms.h"
#include "json/json.h"
#include "json/reader_once.h"

namespace quorex::formula {

struct FormulaValueType;

namespace value_type {

struct Unknown {};
struct Empty {};
struct Boolean {};
struct Number {};
struct Text {};
struct Date {};
struct DateRange {};
// The Box is what allows nesting, as a type cannot contain itself by value.
struct List {
  Box<FormulaValueType> element;
};

}  // namespace value_type

struct FormulaValueType
    : std::variant<value_type::Unknown, value_type::Empty, value_type::Boolean, value_type::Number, value_type::Text,
                   value_type::Date, value_type::DateRange, value_type::List> {
  using Base = std::variant<value_type::Unknown, value_type::Empty, value_type::Boolean, value_type::Number,
                            value_type::Text, value_type::Date, value_type::DateRange, value_type::List>;
  using Base::Base;
  // Starts as Unknown, the first alternative.
  FormulaValueType() = default;
  FormulaValueType(Base base) : Base(std::move(base)) {}
  const Base& base() const { return *this; }

  static FormulaValueType list_of(FormulaValueType element);
};

bool operator==(const FormulaValueType& a, const FormulaValueType& b);

// {"kind":…} and, for a list, "element".
template <class W>
void write_json(W& w, const FormulaValueType& type);

namespace value_type {

// Kinds without fields ignore every other entry; the array form is the kind alone.
#define QX_UNIT_KIND(T) \
  inline auto json_description(json::Tag<T>) { return json::record<T>(#T); }
// The macro turns its argument into the record's name as well, giving "Unknown" here; inline lets
// several source files include the definitions.
QX_UNIT_KIND(Unknown)
QX_UNIT_KIND(Empty)
QX_UNIT_KIND(Boolean)
QX_UNIT_KIND(Number)
QX_UNIT_KIND(Text)
QX_UNIT_KIND(Date)
QX_UNIT_KIND(DateRange)
#undef QX_UNIT_KIND

template <std::same_as<List> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("List", json::required("element", &T::element));
}

}  // namespace value_type

template <std::same_as<FormulaValueType> T>
auto json_description(json::Tag<T>) {
  // Paired with Base by position: "date-range" is at index 6, as DateRange is.
  return json::tagged<typename T::Base>(
      "FormulaValueType", "kind", {"unknown", "empty", "boolean", "number", "text", "date", "date-range", "list"});
}

}  // namespace quorex::formula

template <>
struct quorex::json::Write<quorex::formula::FormulaValueType>
    : quorex::json::RecordWrite<quorex::formula::FormulaValueType> {};

QX_JSON_READ_ONCE(quorex::formula::FormulaValueType)
