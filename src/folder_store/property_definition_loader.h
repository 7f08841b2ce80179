#pragma once

// The property definitions of a workspace as its bundle holds them: the global properties
// the bundle uses, then its own properties in listing order. For the workspace's writers and
// readers, on the connection they hold; and the update of one definition.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "workspace/model/property.h"

namespace quorex::folder_store {

// `global_defs` are the built-in global definitions (Tags, Rating, Calendar); each is kept
// when the bundle has a property row of its kind. Every other row is decoded.
Result<std::vector<workspace::PropertyDef>> load_property_configs(sqlite::Database& db,
                                                                  std::vector<workspace::PropertyDef> global_defs);

// The same with the built-in global definitions, Tags without options.
Result<std::vector<workspace::PropertyDef>> load_property_definitions(sqlite::Database& db);

// What an update does to a property's icon: none keeps it, a change to none clears it.
using IconChange = std::optional<std::optional<std::string>>;

// Changes a property's display name, icon or configuration in one domain commit. A new
// configuration is checked first: the property must exist ("Property was not found: <id>"),
// must not be a formula ("Formula definitions require the atomic Formula update command") and
// must pass the formula definition check. "tags", "rating" and "calendar" name the global ids.
Status update_property_definition(sqlite::Database& db, std::string_view property_id,
                                  std::optional<std::string> display_name, IconChange icon,
                                  std::optional<workspace::PropertyConfig> config);

// The configuration's compact JSON text, absent fields left out, options included.
std::string encode_property_config(const workspace::PropertyConfig& config);

}  // namespace quorex::folder_store
