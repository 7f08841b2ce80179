#pragma once

// The property definitions of a workspace as its bundle holds them: the global properties
// the bundle uses, then its own properties in listing order. For the workspace's writers and
// readers, on the connection they hold.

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

}  // namespace quorex::folder_store
