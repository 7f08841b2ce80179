/*
 * Builds the three definitions in a fixed order, the last value of each (0 to 2) matching its
 * place in the vector.
 */
#include "workspace/services/builtin_global_properties.h"

#include <utility>

namespace quorex::workspace {

std::vector<PropertyDef> builtin_global_property_defs(std::vector<PropertyOption> tag_options) {
  PropertyConfig tags_config;
  // The options are moved, not copied, here and again when the configuration goes into the Tags
  // definition.
  tags_config.options = std::move(tag_options);
  std::vector<PropertyDef> defs;
  defs.push_back(PropertyDef{"tags", "tags", "Tags", PropertyType::Tags, std::move(tags_config), std::nullopt, 0});
  defs.push_back(PropertyDef{"rating", "rating", "Rating", PropertyType::Rating, std::nullopt, std::nullopt, 1});
  defs.push_back(PropertyDef{"calendar", "calendar", "Calendar", PropertyType::Calendar, std::nullopt, std::nullopt, 2});
  return defs;
}

}  // namespace quorex::workspace
