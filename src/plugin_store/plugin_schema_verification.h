#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite/database.h"
#include "plugin_store/plugin_store_error.h"

namespace quorex::plugin_store {

// One entry of sqlite_master; all comparisons are byte for byte.
struct SchemaObject {
  std::string type;
  std::string name;
  std::optional<std::string> sql;
  friend bool operator==(const SchemaObject&, const SchemaObject&) = default;
};

// The schema objects of a database, SQLite's internal ones left out, ordered by type and name.
PluginResult<std::vector<SchemaObject>> read_schema_objects(sqlite::Database& db);

// Both checks build a reference in memory from the schema text (apply_schema_snapshot) and
// only read the store's sqlite_master.
// The store's whole listing must equal the reference's.
PluginResult<void> verify_fresh_plugin_schema(sqlite::Database& store, std::string_view schema_sql,
                                              std::uint32_t version);
// Every object of the reference must exist in the store with the same type and definition;
// further objects (the plug-ins' own) are allowed.
PluginResult<void> verify_plugin_host_objects(sqlite::Database& store, std::string_view schema_sql,
                                              std::uint32_t version);

}  // namespace quorex::plugin_store
