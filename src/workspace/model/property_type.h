#pragma once

#include <concepts>
#include <optional>
#include <string_view>

#include "json/enumeration.h"

namespace quorex::workspace {

// The kinds of a workspace property, in their fixed order.
enum class PropertyType {
  Text,
  Select,
  MultiSelect,
  Tags,
  Status,
  Rating,
  Url,
  Date,
  Calendar,
  Time,
  Number,
  Boolean,
  Relation,
  Rollup,
  Formula,
};

// The stored and exchanged text of a kind: "text", "multi-select", ...
std::string_view property_type_name(PropertyType type);

// The kind of its exact (case-sensitive) text, none for any other text.
std::optional<PropertyType> property_type_from_name(std::string_view name);

// The JSON form: the same fifteen texts, read as an enumeration by name.
template <std::same_as<PropertyType> T>
auto json_description(json::Tag<T>) {
  return json::names<T>({{T::Text, "text"},
                         {T::Select, "select"},
                         {T::MultiSelect, "multi-select"},
                         {T::Tags, "tags"},
                         {T::Status, "status"},
                         {T::Rating, "rating"},
                         {T::Url, "url"},
                         {T::Date, "date"},
                         {T::Calendar, "calendar"},
                         {T::Time, "time"},
                         {T::Number, "number"},
                         {T::Boolean, "boolean"},
                         {T::Relation, "relation"},
                         {T::Rollup, "rollup"},
                         {T::Formula, "formula"}});
}

}  // namespace quorex::workspace
