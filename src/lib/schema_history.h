#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "core/sqlite/database.h"

namespace quorex::lib {

// Builds a fresh schema in one deferred transaction: the caller's whole schema text, the
// bookkeeping tables (__quorex_schema_state, __quorex_migration_history,
// __quorex_maintenance_progress, each created only when missing), then the version row
// (1, version). The connection must not be inside a
// transaction. Any failure rolls back, leaving the database as it was.
Status apply_schema_snapshot(sqlite::Database& db, std::string_view schema_sql, std::uint32_t version);

// schema_version of the single __quorex_schema_state row; a missing table or row, or a value
// outside the unsigned 32-bit range, is the SQLite layer's error.
sqlite::Result<std::uint32_t> read_schema_checkpoint(sqlite::Database& db);

}  // namespace quorex::lib
