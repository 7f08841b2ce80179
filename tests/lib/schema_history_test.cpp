/*
 * Applies schema snapshots to in-memory databases and checks what they leave behind. A snapshot
 * runs the caller's SQL and sets up the bookkeeping tables in a transaction of its own, so it
 * lands whole or not at all. That is also why it refuses a connection that already has a
 * transaction open.
 */
#include "lib/schema_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/sqlite/database.h"

namespace quorex::lib {
namespace {

sqlite::Database memory_db() { return sqlite::Database::open_in_memory().value(); }

// Sorting makes the result independent of creation order; the bookkeeping tables come before a and
// b because an underscore sorts below lower-case letters.
std::vector<std::string> table_names(sqlite::Database& db) {
  auto rows = db.query_rows<std::string>("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").value();
  std::vector<std::string> names;
  for (auto& [name] : rows) names.push_back(name);
  return names;
}

TEST(SchemaHistory, SnapshotBuildsSchemaHistoryAndVersionRow) {
  auto db = memory_db();
  ASSERT_TRUE(apply_schema_snapshot(db, "CREATE TABLE a (x INTEGER); CREATE TABLE b (y TEXT);", 1));
  auto names = table_names(db);
  EXPECT_EQ(names, (std::vector<std::string>{"__quorex_maintenance_progress", "__quorex_migration_history",
                                             "__quorex_schema_state", "a", "b"}));
  EXPECT_EQ(read_schema_checkpoint(db).value(), 1u);
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT count(*) FROM __quorex_migration_history").value()), 0);
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT count(*) FROM __quorex_maintenance_progress").value()), 0);
  EXPECT_FALSE(db.in_transaction());
}

TEST(SchemaHistory, ReapplyingReplacesOnlyTheVersionValue) {
  // Zero must count as a real version, and 4294967295 must come back unchanged through SQLite's
  // signed 64-bit integer.
  for (std::uint32_t version : {0u, 7u, std::numeric_limits<std::uint32_t>::max()}) {
    auto db = memory_db();
    ASSERT_TRUE(apply_schema_snapshot(db, "CREATE TABLE a (x INTEGER);", 1));
    // Table a exists from the first snapshot, so a plain CREATE TABLE would make this call fail.
    ASSERT_TRUE(apply_schema_snapshot(db, "CREATE TABLE IF NOT EXISTS a (x INTEGER);", version));
    EXPECT_EQ(read_schema_checkpoint(db).value(), version);
    auto rows =
        db.query_rows<std::int64_t, std::int64_t>("SELECT singleton, schema_version FROM __quorex_schema_state");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<std::tuple<std::int64_t, std::int64_t>>{{1, version}}));
  }
}

TEST(SchemaHistory, FailingSnapshotLeavesNothingBehind) {
  auto db = memory_db();
  // The first statement is valid and the second fails, so an empty table list proves that the
  // first was rolled back.
  auto applied = apply_schema_snapshot(db, "CREATE TABLE a (x INTEGER); CREATE TABLE a (y INTEGER);", 1);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error(), "Failed to apply schema snapshot: table a already exists");
  EXPECT_TRUE(table_names(db).empty());
  EXPECT_FALSE(db.in_transaction());
}

TEST(SchemaHistory, SnapshotInsideATransactionFailsAndLeavesItOpen) {
  auto db = memory_db();
  ASSERT_TRUE(db.execute("BEGIN; CREATE TABLE outer_work (x INTEGER);"));
  auto applied = apply_schema_snapshot(db, "CREATE TABLE a (x INTEGER);", 1);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error(),
            "Failed to begin schema snapshot transaction: cannot start a transaction within a transaction");
  // The refused call must not roll back work it did not begin: outer_work is still there and can
  // be committed.
  EXPECT_TRUE(db.in_transaction());
  EXPECT_EQ(table_names(db), (std::vector<std::string>{"outer_work"}));
  EXPECT_TRUE(db.execute("COMMIT"));
}

}  // namespace
}  // namespace quorex::lib
