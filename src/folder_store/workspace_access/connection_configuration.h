#pragma once

// Opening a workspace's metadata.db: an existing file only, in the state the workspace code
// expects (foreign keys, busy timeout, the bundle's hardening, the chosen journal mode).

#include <filesystem>

#include "core/result.h"
#include "core/sqlite/database.h"

namespace quorex::folder_store {

enum class JournalModeChoice {
  Wal,
  Delete,
  Unchanged,  // neither read nor set
};

// Opens read-write without creating the file: a bundle that vanished is an error, never a new
// empty database. One thread at a time (no per-connection mutex).
// Failures: "Failed to open database: <cause>" and the messages of configure_sqlite_connection.
Result<sqlite::Database> open_configured_sqlite_connection(const std::filesystem::path& path,
                                                           JournalModeChoice choice);

// Foreign keys, a 5 s busy timeout, the bundle's connection settings (trusted schema off,
// defensive mode, cell size checks), then the journal mode when it differs from the choice.
Status configure_sqlite_connection(sqlite::Database& db, JournalModeChoice choice);

}  // namespace quorex::folder_store
