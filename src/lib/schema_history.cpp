/*
 * Builds a database schema together with a record of its version, and reads that version back. The
 * builder runs the caller's schema, the bookkeeping tables and the version row inside one
 * transaction, so a version is never stored without the schema it describes. The reader depends on
 * that row being there.
 */
#include "lib/schema_history.h"

#include <utility>

#include <fmt/format.h>

#include "core/sqlite/transaction.h"

namespace quorex::lib {

namespace {

// The stored definitions of these tables are compared byte for byte with those of existing
// databases (the plug-in host check), so this text must never change.
constexpr std::string_view kHistoryBatch =
    "CREATE TABLE IF NOT EXISTS __quorex_schema_state (\r\n"
    "    singleton INTEGER PRIMARY KEY CHECK(singleton = 1),\r\n"
    "    schema_version INTEGER NOT NULL\r\n"
    ");\r\n"
    "CREATE TABLE IF NOT EXISTS __quorex_migration_history (\r\n"
    "    migration_id TEXT PRIMARY KEY,\r\n"
    "    checksum TEXT NOT NULL,\r\n"
    "    source_version INTEGER NOT NULL,\r\n"
    "    target_version INTEGER NOT NULL,\r\n"
    "    applied_at_unix_ms INTEGER NOT NULL\r\n"
    ");\r\n"
    "CREATE TABLE IF NOT EXISTS __quorex_maintenance_progress (\r\n"
    "    migration_id TEXT PRIMARY KEY,\r\n"
    "    cursor TEXT,\r\n"
    "    complete INTEGER NOT NULL DEFAULT 0,\r\n"
    "    updated_at_unix_ms INTEGER NOT NULL\r\n"
    ");\r\n";

// The key is fixed at 1, so storing version 4 over version 3 updates the one row instead of adding
// a second.
constexpr std::string_view kCheckpointUpsert =
    "INSERT INTO __quorex_schema_state(singleton, schema_version) VALUES (1, ?1)\n"
    "ON CONFLICT(singleton) DO UPDATE SET schema_version = excluded.schema_version";

// Turns an SQLite result of whatever type into a plain status: the value is dropped, and an error
// keeps its message behind the name of the phase that failed.
template <class T>
Status with_phase(const sqlite::Result<T>& result, std::string_view phase) {
  if (!result) return fail(fmt::format("{}: {}", phase, result.error().message));
  return {};
}

}  // namespace

Status apply_schema_snapshot(sqlite::Database& db, std::string_view schema_sql, std::uint32_t version) {
  auto began = sqlite::Transaction::begin(db, sqlite::TransactionBehavior::Deferred);
  QX_TRY_VOID(with_phase(began, "Failed to begin schema snapshot transaction"));
  // Dropping the transaction on any early return rolls it back.
  sqlite::Transaction transaction = std::move(*began);
  // This text runs inside the transaction opened above, so it must not begin or commit one of its
  // own.
  QX_TRY_VOID(with_phase(db.execute(schema_sql), "Failed to apply schema snapshot"));
  // Must precede the upsert, which needs the state table to exist.
  QX_TRY_VOID(with_phase(db.execute(kHistoryBatch), "Failed to bootstrap snapshot checkpoint"));
  QX_TRY_VOID(with_phase(db.run(kCheckpointUpsert, static_cast<std::int64_t>(version)),
                         "Failed to checkpoint schema snapshot"));
  QX_TRY_VOID(with_phase(transaction.commit(), "Failed to commit schema snapshot"));
  return {};
}

sqlite::Result<std::uint32_t> read_schema_checkpoint(sqlite::Database& db) {
  auto statement = QX_TRY(db.prepare("SELECT schema_version FROM __quorex_schema_state WHERE singleton = 1"));
  // False means the query ended without a row: the table exists but holds no version.
  if (!QX_TRY(statement.step())) return tl::unexpected(sqlite::Error::no_rows());
  std::int64_t value = QX_TRY(statement.read_int64(0));
  // SQLite integers are signed 64-bit. 4294967295 still passes, while -1 and 4294967296 are
  // refused here; the cast below would turn them into 4294967295 and 0.
  if (!std::in_range<std::uint32_t>(value)) {
    return tl::unexpected(
        sqlite::Error::out_of_range(fmt::format("schema checkpoint {} is out of range for u32", value)));
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace quorex::lib
