/*
 * Tests the SQLite wrapper from single column reads up to transactions and locking between two
 * connections. Failures come back as results carrying an error kind and a message, so the tests
 * compare those instead of catching exceptions. Most tests use a fresh in-memory database; those
 * about missing files, WAL or a second connection need a real file in a temporary folder.
 * Transactions and batches act on the connection they were begun on and undo their work when they
 * go out of scope uncommitted.
 */
#include "core/sqlite/database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/sqlite/transaction.h"
#include "support/temp_dir.h"

namespace quorex::sqlite {
namespace {

Database memory() { return std::move(Database::open_in_memory().value()); }

TEST(SqliteStatement, ColumnReadsAreStrictAboutStorageClassAndRange) {
  Database db = memory();
  using Read = std::function<Result<void>(Statement&)>;
  // Readers return results of different value types. This wraps each one to drop the value and
  // keep only the error, so that one table can hold them all.
  auto as = [](auto reader) -> Read {
    return [reader](Statement& s) -> Result<void> {
      auto value = reader(s);
      if (!value) return tl::unexpected(value.error());
      return {};
    };
  };
  struct Case {
    const char* expr;
    Read read;
    std::optional<ErrorKind> failure;
  };
  // A read never converts text or a real to an integer: '42' and 4.0 both fail. An integer read as
  // a double is accepted. 3000000000 is above 2147483647 and so out of range for 32 bits, while
  // -2147483648 just fits. CAST(x'ff' AS TEXT) has the right storage class but is not UTF-8. The
  // last case asks for column 1 of a row that has only column 0.
  const Case cases[] = {
      {"42", as([](Statement& s) { return s.read_int64(0); }), std::nullopt},
      {"NULL", as([](Statement& s) { return s.read_int64(0); }), ErrorKind::Conversion},
      {"'42'", as([](Statement& s) { return s.read_int64(0); }), ErrorKind::Conversion},
      {"4.0", as([](Statement& s) { return s.read_int64(0); }), ErrorKind::Conversion},
      {"3000000000", as([](Statement& s) { return s.read_int32(0); }), ErrorKind::OutOfRange},
      {"-2147483648", as([](Statement& s) { return s.read_int32(0); }), std::nullopt},
      {"-1", as([](Statement& s) { return s.read_count(0); }), ErrorKind::OutOfRange},
      {"3", as([](Statement& s) { return s.read_double(0); }), std::nullopt},
      {"'3'", as([](Statement& s) { return s.read_double(0); }), ErrorKind::Conversion},
      {"x'41'", as([](Statement& s) { return s.read_text(0); }), ErrorKind::Conversion},
      {"CAST(x'ff' AS TEXT)", as([](Statement& s) { return s.read_text(0); }), ErrorKind::Conversion},
      {"NULL", as([](Statement& s) { return s.read_text(0); }), ErrorKind::Conversion},
      {"NULL", as([](Statement& s) { return s.read<std::optional<std::string>>(0); }), std::nullopt},
      {"7", as([](Statement& s) { return s.read<std::optional<std::string>>(0); }), ErrorKind::Conversion},
      {"1", as([](Statement& s) { return s.read_text(1); }), ErrorKind::Misuse},
  };
  for (const Case& c : cases) {
    Statement statement = db.prepare(std::string("SELECT ") + c.expr + " AS value").value();
    // Columns can be read only once a step has produced a row.
    ASSERT_TRUE(statement.step().value());
    auto outcome = c.read(statement);
    if (!c.failure) {
      EXPECT_TRUE(outcome) << c.expr << ": " << outcome.error().message;
    } else {
      ASSERT_FALSE(outcome) << c.expr;
      EXPECT_EQ(outcome.error().kind, *c.failure) << c.expr << ": " << outcome.error().message;
    }
  }
}

TEST(SqliteStatement, TypedRowsAndValues) {
  Database db = memory();
  auto row = db.query_row<std::int64_t, double, std::optional<std::int64_t>, bool, std::string>(
      "SELECT 1, 2, NULL, 2, 'é'");
  ASSERT_TRUE(row) << row.error().message;
  // The fourth column is 2 read as bool: any nonzero integer would do in SQL, and here it gives
  // true.
  EXPECT_EQ(*row, std::make_tuple(std::int64_t{1}, 2.0, std::optional<std::int64_t>{}, true, std::string("é")));

  auto none = db.query_row<std::int64_t>("SELECT 1 WHERE 0");
  ASSERT_FALSE(none);
  // Finding no row is an error of its own, so callers can tell an empty answer from a failed
  // query.
  EXPECT_TRUE(none.error().is_no_rows());

  // The second of three rows has the wrong type, and the whole query fails: the good first row is
  // not handed back alone.
  auto bad = db.query_rows<std::int64_t>("SELECT 1 UNION ALL SELECT 'x' UNION ALL SELECT 3");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ErrorKind::Conversion);
}

TEST(SqliteStatement, BoundValuesAreNeverReadAsSql) {
  Database db = memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (name TEXT, n INTEGER)"));
  const std::string hostile = "x'); DROP TABLE t; --";
  // The empty optional is bound as NULL, which the read below turns back into an empty optional.
  ASSERT_TRUE(db.run("INSERT INTO t VALUES (?1, ?2)", hostile, std::optional<int>{}));
  auto row = db.query_row<std::string, std::optional<std::int64_t>>("SELECT name, n FROM t");
  ASSERT_TRUE(row) << row.error().message;
  EXPECT_EQ(std::get<0>(*row), hostile);
  EXPECT_FALSE(std::get<1>(*row));

  // 2^63 is one more than the largest value a signed 64-bit SQLite integer holds, so it is refused
  // instead of wrapping to a negative number.
  auto too_big = db.run("INSERT INTO t VALUES ('big', ?1)", std::uint64_t{1} << 63);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().kind, ErrorKind::OutOfRange);
}

TEST(SqliteDatabase, PrepareTakesOneStatementAndExecuteStopsAtTheFirstFailure) {
  Database db = memory();
  auto two = db.prepare("SELECT 1; SELECT 2");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().kind, ErrorKind::Misuse);
  // Only whitespace follows the semicolon, which does not count as a second statement.
  EXPECT_TRUE(db.prepare("SELECT 1;  \r\n"));

  // The statements run one by one with no transaction around them: table a stays after the
  // failure, and the one for b is never reached.
  auto failed = db.execute("CREATE TABLE a (x); INSERT INTO missing VALUES (1); CREATE TABLE b (x);");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::Engine);
  EXPECT_EQ(failed.error().message, "no such table: missing");
  EXPECT_TRUE(db.query_row<std::string>("SELECT name FROM sqlite_master WHERE name = 'a'"));
  EXPECT_TRUE(db.query_row<std::string>("SELECT name FROM sqlite_master WHERE name = 'b'").error().is_no_rows());
}

TEST(SqliteTransaction, RollsBackUnlessCommitted) {
  Database db = memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (x INTEGER)"));
  {
    // Never committed, so the end of this block rolls the insert back; only the 2 of the next
    // block is found at the end.
    auto transaction = Transaction::begin(db).value();
    ASSERT_TRUE(db.run("INSERT INTO t VALUES (1)"));
    EXPECT_TRUE(db.in_transaction());
  }
  EXPECT_FALSE(db.in_transaction());
  {
    auto transaction = Transaction::begin(db, TransactionBehavior::Immediate).value();
    ASSERT_TRUE(db.run("INSERT INTO t VALUES (2)"));
    ASSERT_TRUE(transaction.commit());
    EXPECT_FALSE(transaction.active());
  }
  auto rows = db.query_rows<std::int64_t>("SELECT x FROM t");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (std::vector<std::tuple<std::int64_t>>{{2}}));
}

TEST(SqliteTransaction, ABatchTurnsInnerTransactionsIntoSavepointsOfOneCommit) {
  Database db = memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t (x INTEGER)"));
  // Reads through the same connection, so it also sees rows that are not committed yet. A failed
  // query is reported and then gives an empty list, so no missing value is read.
  auto values = [&] {
    auto rows = db.query_rows<std::int64_t>("SELECT x FROM t ORDER BY x");
    EXPECT_TRUE(rows);
    std::vector<std::int64_t> out;
    for (const auto& [x] : rows.value_or(std::vector<std::tuple<std::int64_t>>{})) out.push_back(x);
    return out;
  };
  {
    auto batch = TransactionBatch::begin(db, TransactionBehavior::Immediate).value();
    EXPECT_FALSE(TransactionBatch::begin(db));  // one batch at a time
    // Inside a batch this opens a savepoint, although it asks for Immediate. Its commit keeps the
    // row within the batch; only the batch's own commit makes it permanent.
    auto kept = Transaction::begin(db, TransactionBehavior::Immediate).value();
    ASSERT_TRUE(db.run("INSERT INTO t VALUES (1)"));
    ASSERT_TRUE(kept.commit());
    {
      auto dropped = Transaction::begin(db).value();
      ASSERT_TRUE(db.run("INSERT INTO t VALUES (2)"));
      auto inner = Transaction::begin(db).value();  // nested again, kept with its outer step
      ASSERT_TRUE(db.run("INSERT INTO t VALUES (3)"));
      // This commit only hands row 3 to the enclosing step. That step is then dropped, so rows 2
      // and 3 both go and only row 1 is left.
      ASSERT_TRUE(inner.commit());
    }
    // Ending the inner steps must not end the batch's transaction.
    EXPECT_TRUE(db.in_transaction());
    EXPECT_EQ(values(), (std::vector<std::int64_t>{1}));
    ASSERT_TRUE(batch.commit());
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(values(), (std::vector<std::int64_t>{1}));
  {
    auto batch = TransactionBatch::begin(db).value();
    auto step = Transaction::begin(db).value();
    ASSERT_TRUE(db.run("INSERT INTO t VALUES (4)"));
    // The step's commit does not save row 4, because the batch around it is never committed.
    ASSERT_TRUE(step.commit());
  }  // dropped without a commit: everything in it goes
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(values(), (std::vector<std::int64_t>{1}));
  // Without a batch, a transaction inside another is refused as before.
  auto outer = Transaction::begin(db).value();
  EXPECT_FALSE(Transaction::begin(db));
}

TEST(SqliteDatabase, OpenWithoutCreateLeavesAMissingFileMissing) {
  testing::TempDir dir;
  auto path = dir.path() / "absent.db";
  auto opened = Database::open(path, {});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SqliteDatabase, PragmasReportWhatTheyCouldNotDo) {
  testing::TempDir dir;
  Database file = std::move(Database::open(dir.path() / "p.db", {.create = true}).value());
  ASSERT_TRUE(file.set_journal_mode("WAL"));
  // SQLite reports the mode in lower case, whatever case it was asked for in.
  EXPECT_EQ(file.journal_mode().value(), "wal");
  ASSERT_TRUE(file.set_application_id(application_id_from_tag("QXLP")));
  // The tag's four ASCII bytes are packed with the first one highest: Q is 51, X is 58, L is 4C
  // and P is 50.
  EXPECT_EQ(file.application_id().value(), 0x51584C50);
  // The user version is a signed 32-bit number, so a negative one comes back unchanged.
  ASSERT_TRUE(file.set_user_version(-3));
  EXPECT_EQ(file.user_version().value(), -3);
  EXPECT_EQ(file.quick_check().value(), "ok");

  // SQLite answers an impossible journal mode with the mode it kept, not with an error.
  Database db = memory();
  auto wal = db.set_journal_mode("WAL");
  ASSERT_FALSE(wal);
  EXPECT_EQ(wal.error().message, "journal mode stayed memory");

  // The value carries a second statement after the semicolon and is refused as Misuse.
  EXPECT_EQ(db.set_pragma("foreign_keys", "ON; DROP TABLE t").error().kind, ErrorKind::Misuse);
}

// Going to WAL beside a connection that writes waits for it, within the busy timeout, instead of
// answering "database is locked" at once.
TEST(SqliteDatabase, TheChangeToWalWaitsForAWriterWithinTheBusyTimeout) {
  testing::TempDir dir;
  const auto path = dir.path() / "w.db";
  Database writer = std::move(Database::open(path, {.create = true}).value());
  ASSERT_TRUE(writer.execute("CREATE TABLE t(x)"));
  // Its commit waits too: it can meet the other's read lock between two of its tries.
  ASSERT_TRUE(writer.set_busy_timeout(std::chrono::seconds(5)));
  Database other = std::move(Database::open(path, {}).value());
  ASSERT_TRUE(other.set_busy_timeout(std::chrono::seconds(5)));
  // BEGIN IMMEDIATE takes the write lock at once, so the lock is held before the other connection
  // asks for WAL.
  ASSERT_TRUE(writer.execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (1)"));
  // Until the join, the writer is used by this thread alone and the main thread touches only the
  // other connection. The 200 ms lie well within the 5 s timeout, so the change has to wait but
  // can still succeed.
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(writer.execute("COMMIT"));
  });
  auto wal = other.set_journal_mode("WAL");
  commit.join();
  ASSERT_TRUE(wal) << wal.error().message;
  EXPECT_EQ(other.journal_mode().value(), "wal");
}

}  // namespace
}  // namespace quorex::sqlite
