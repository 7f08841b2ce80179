#pragma once

#include <optional>
#include <string_view>

namespace quorex::folder_store {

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

}  // namespace quorex::folder_store
