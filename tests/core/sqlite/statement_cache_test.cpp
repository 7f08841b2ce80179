/*
 * Tests the per-connection cache of prepared statements, keyed by their SQL text. A cached
 * statement is borrowed through a handle object and goes back to the cache when that object ends,
 * reset and ready for its next user. The tests compare raw sqlite3_stmt pointers to tell a reused
 * statement from a new one. They also cover failures, schema changes, moved connections and
 * closing.
 */
#include "core/sqlite/statement_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace quorex::sqlite {
namespace {

Database memory() { return std::move(Database::open_in_memory().value()); }

// The borrowed statement goes back to the cache before this returns, so the pointer serves only to
// compare identity and must not be stepped.
sqlite3_stmt* handle_of(Database& db, std::string_view sql) { return prepare_cached(db, sql).value()->handle(); }

TEST(StatementCache, StatementFailingOnAConstraintIsResetAndServesTheNextCall) {
  Database db = memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (v INTEGER UNIQUE)"));
  const char* insert = "INSERT INTO t VALUES (?1)";
  sqlite3_stmt* first = handle_of(db, insert);
  // The value is the number of rows changed.
  EXPECT_EQ(run_cached(db, insert, 1).value(), 1);
  auto duplicate = run_cached(db, insert, 1);
  ASSERT_FALSE(duplicate);
  EXPECT_NE(duplicate.error().message.find("UNIQUE constraint failed"), std::string::npos) << duplicate.error().message;
  // The same statement, its failure and its bindings gone.
  EXPECT_EQ(handle_of(db, insert), first);
  EXPECT_EQ(run_cached(db, insert, 2).value(), 1);
  auto [count] = query_row_cached<std::int64_t>(db, "SELECT count(*) FROM t").value();
  // Rows 1 and 2: the refused duplicate added nothing.
  EXPECT_EQ(count, 2);
  // A query left in the middle of its rows starts from the first one next time.
  {
    // Given back after one of its two rows. Without a reset, the next query would go on from the
    // second row.
    CachedStatement rows = prepare_cached(db, "SELECT v FROM t ORDER BY v").value();
    ASSERT_TRUE(rows->step().value());
  }
  auto values = query_rows_cached<std::int64_t>(db, "SELECT v FROM t ORDER BY v").value();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(std::get<0>(values[0]), 1);
}

TEST(StatementCache, KeptStatementFollowsSchemaChanges) {
  Database db = memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)"));
  const char* select = "SELECT * FROM t";
  // Kept across the blocks to show that the same statement is reused and not replaced by a newly
  // prepared one.
  sqlite3_stmt* kept = nullptr;
  {
    CachedStatement statement = prepare_cached(db, select).value();
    kept = statement->handle();
    ASSERT_TRUE(statement->step().value());
    EXPECT_EQ(statement->column_count(), 1);
  }
  ASSERT_TRUE(db.execute("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'x'"));
  {
    // SQLITE_SCHEMA: SQLite prepares the kept statement again on its first step.
    CachedStatement statement = prepare_cached(db, select).value();
    EXPECT_EQ(statement->handle(), kept);
    ASSERT_TRUE(statement->step().value());
    // SELECT * must pick up the new column b: a count still at 1 would mean the old column list
    // was in use.
    EXPECT_EQ(statement->column_count(), 2);
    EXPECT_EQ(statement->read_text(1).value(), "x");
  }
  ASSERT_TRUE(db.execute("DROP TABLE t"));
  // The kept text no longer compiles. That failure must not spoil the entry: once a table t exists
  // again, the same text works.
  auto gone = query_rows_cached<std::int64_t>(db, select);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "no such table: t");
  ASSERT_TRUE(db.execute("CREATE TABLE t (c INTEGER); INSERT INTO t VALUES (7)"));
  auto back = query_rows_cached<std::int64_t>(db, select).value();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(std::get<0>(back[0]), 7);
}

TEST(StatementCache, SameTextInUseTwiceGetsTwoStatementsAndTheCacheStaysBounded) {
  Database db = memory();
  {
    CachedStatement outer = prepare_cached(db, "SELECT 1").value();
    // The first is still borrowed, so sharing it would let one user's step or reset disturb the
    // other's rows.
    CachedStatement inner = prepare_cached(db, "SELECT 1").value();
    EXPECT_NE(outer->handle(), inner->handle());
  }
  // Both have been given back, but only one statement is kept for a text.
  EXPECT_EQ(cached_statement_count(db), 1u);
  // Each number makes a different text, so this offers at least 10 more statements than the cache
  // may hold.
  for (std::size_t i = 0; i < kStatementCacheCapacity + 10; ++i) {
    ASSERT_TRUE(query_row_cached<std::int64_t>(db, "SELECT " + std::to_string(i)));
  }
  EXPECT_EQ(cached_statement_count(db), kStatementCacheCapacity);
  auto bad = prepare_cached(db, "SELECT 1; SELECT 2");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "more than one statement given to prepare");
}

TEST(StatementCache, KeptStatementsMoveWithTheirConnectionAndStayItsOwn) {
  testing::TempDir dir;
  std::filesystem::path file = dir.path() / "two.db";
  Database first = Database::open(file, OpenOptions{.create = true}).value();
  ASSERT_TRUE(first.execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (3)"));
  sqlite3_stmt* kept = handle_of(first, "SELECT a FROM t");
  Database second = Database::open(file, OpenOptions{}).value();
  // The cache belongs to a connection and not to the file: a second connection to the same
  // database starts empty and prepares its own statement.
  EXPECT_EQ(cached_statement_count(second), 0u);
  EXPECT_NE(handle_of(second, "SELECT a FROM t"), kept);
  Database moved = std::move(first);
  EXPECT_EQ(cached_statement_count(moved), 1u);
  EXPECT_EQ(handle_of(moved, "SELECT a FROM t"), kept);
  // The moved-from connection answers with an error, so using it by mistake does not reach the
  // statements that moved away.
  auto closed = prepare_cached(first, "SELECT a FROM t");
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "the connection is closed");
  // A statement in use while its connection moves is given back to the same cache.
  {
    CachedStatement in_use = prepare_cached(moved, "SELECT a + 1 FROM t").value();
    Database again = std::move(moved);
    ASSERT_TRUE(in_use->step().value());
    EXPECT_EQ(in_use->read_int64(0).value(), 4);
    // Moved back before the borrowed statement ends, since the inner connection is declared later
    // and would go first. The statement then returns to a live cache.
    moved = std::move(again);
  }
  // The two texts are SELECT a and SELECT a + 1, so the borrowed one was kept in spite of the two
  // moves.
  EXPECT_EQ(cached_statement_count(moved), 2u);
}

TEST(StatementCache, KeptStatementsAreFinalizedBeforeTheConnectionCloses) {
  testing::TempDir dir;
  std::filesystem::path file = dir.path() / "cache.db";
  Database db = Database::open(file, OpenOptions{.create = true}).value();
  ASSERT_TRUE(db.set_journal_mode("wal"));
  ASSERT_TRUE(db.execute("CREATE TABLE t (a INTEGER)"));
  ASSERT_TRUE(run_cached(db, "INSERT INTO t VALUES (?1)", 5));
  ASSERT_TRUE(query_row_cached<std::int64_t>(db, "SELECT a FROM t"));
  EXPECT_EQ(cached_statement_count(db), 2u);
  // The log must exist now, or its absence after closing would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(file.native() + "-wal"));
  db.close();
  // The last connection of a WAL database removes its log only when it really closes; a
  // statement left unfinalized would keep it open as a zombie.
  EXPECT_FALSE(std::filesystem::exists(file.native() + "-wal"));
  Database again = Database::open(file, OpenOptions{}).value();
  EXPECT_EQ(cached_statement_count(again), 0u);
  // The row is still there after the log is gone, so closing wrote it into the main file.
  auto [a] = query_row_cached<std::int64_t>(again, "SELECT a FROM t").value();
  EXPECT_EQ(a, 5);
}

}  // namespace
}  // namespace quorex::sqlite
