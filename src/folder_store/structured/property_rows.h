#pragma once

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/structured/catalog_readers.h"
#include "workspace/model/property.h"

namespace quorex::folder_store::structured {

// One listed property as the workspace's definition, with its options read from
// property_options (never from its JSON text) and its sort order capped to 32 bits.
Result<workspace::PropertyDef> decode_property_row(sqlite::Database& db, const StructuredProperty& row);

}  // namespace quorex::folder_store::structured
