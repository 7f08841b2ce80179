#pragma once

#include <optional>
#include <string>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "workspace/model/property.h"

namespace quorex::folder_store::structured {

// Creates a property in one domain commit on the workspace's connection and answers it as
// read back. Tags, Rating and Calendar only enable their global slot (once) and answer the
// built-in definition; the id, names and configuration are then unused. A formula
// configuration must pass the formula engine's check; a status property without options
// gets the default ones. Nothing is written before the commit.
Result<workspace::PropertyDef> create_property(sqlite::Database& db, const std::string& property_id,
                                               const std::string& name, const std::string& display_name,
                                               workspace::PropertyType kind,
                                               std::optional<workspace::PropertyConfig> config);

}  // namespace quorex::folder_store::structured
