/*
 * Converts between PropertyType and its text in both directions through one table.
 */
#include "workspace/model/property_type.h"

#include <array>

namespace quorex::workspace {

namespace {

// Entry i is the text of the enumerator with value i: Date is 7 and kNames[7] is "date". Reorder
// both together.
constexpr std::array<std::string_view, 15> kNames = {
    "text", "select", "multi-select", "tags",   "status",   "rating", "url",    "date",
    "calendar", "time", "number",       "boolean", "relation", "rollup", "formula",
};

}  // namespace

std::string_view property_type_name(PropertyType type) { return kNames[static_cast<std::size_t>(type)]; }

std::optional<PropertyType> property_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<PropertyType>(i);
  }
  return std::nullopt;
}

}  // namespace quorex::workspace
