/*
 * Tests reading a database under limits: a time limit, a cancel flag, a cap on value length, and a
 * ban on views and writes. The fixture builds a small database with the plain SQLite API, and each
 * test opens it through the limited wrapper. SQLite reports a stopped statement only as
 * interrupted, so the wrapper's explain step adds the reason. The header check works on paths
 * alone and needs no open database.
 */
#include "core/sqlite/foreign_database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quorex::sqlite {
namespace {

namespace fs = std::filesystem;

// The recursion has no end condition, so count(*) never gets to return a row: only an interrupt
// can stop it.
constexpr std::string_view kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

class Foreign : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // The view selects from a table that is itself readable, so a refusal can only be about the
    // view.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x); CREATE VIEW v AS SELECT x FROM t", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the tests run, so no second connection holds the file.
    sqlite3_close(db);
  }
  fs::path file() const { return dir_.path() / "a.db"; }

 private:
  testing::TempDir dir_;
};

TEST_F(Foreign, AStatementStopsAtTheTimeLimitOrTheCancelFlagAndSaysWhy) {
  auto db = ForeignDatabase::open(file(), {.time_limit = std::chrono::milliseconds(200)});
  ASSERT_TRUE(db) << db.error().message;
  const auto start = std::chrono::steady_clock::now();
  auto endless = db->database().query_row<std::int64_t>(kEndless);
  // Far above the 200 ms limit to allow for a slow machine, yet it still shows that the query was
  // cut short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(endless);
  EXPECT_EQ(db->explain(endless.error().message),
            "interrupted (the 200 ms time limit for reading this database ran out)");

  // The flag is passed by pointer and read while the query runs, so it is atomic and declared
  // before the database that uses it.
  std::atomic_bool cancel = false;
  // With an hour as time limit, only the flag can end this query, which makes the reason
  // unambiguous.
  auto cancelled = ForeignDatabase::open(file(), {.time_limit = std::chrono::hours(1), .cancel = &cancel});
  ASSERT_TRUE(cancelled);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  auto stopped = cancelled->database().query_row<std::int64_t>(kEndless);
  setter.join();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(cancelled->explain(stopped.error().message), "interrupted (cancelled)");
}

TEST_F(Foreign, ViewsLongValuesAndWritesAreRefused) {
  // The cap is 1 << 20 = 1048576 bytes, so the zeroblob of 2000000 bytes below is too big.
  auto db = ForeignDatabase::open(file(), {.length_limit = 1 << 20});
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->database().query_rows<std::int64_t>("SELECT x FROM t"));
  struct Case {
    std::string_view sql;
    std::string_view error;
  };
  for (const auto& c : std::vector<Case>{{"SELECT x FROM v", "access to view \"v\" prohibited"},
                                         {"SELECT zeroblob(2000000)", "string or blob too big"},
                                         {"INSERT INTO t VALUES (1)", "attempt to write a readonly database"}}) {
    auto failed = db->database().execute(c.sql);
    ASSERT_FALSE(failed) << c.sql;
    EXPECT_EQ(failed.error().message, c.error);
  }
}

TEST_F(Foreign, TheHeaderIsReadFromRegularFilesOnly) {
  const fs::path text = file().parent_path() / "text";
  // Differs from the real 16-byte header in its version digit, so comparing only the first words
  // would accept it.
  std::ofstream(text) << "SQLite format 2 and then some more bytes";
  const fs::path fifo = file().parent_path() / "fifo";
  // Nobody writes to this pipe: a plain blocking open for reading would hang here instead of
  // returning false.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(has_sqlite_header(file()));
  for (const auto& path : {text, fifo, file().parent_path(), file().parent_path() / "missing"}) {
    EXPECT_FALSE(has_sqlite_header(path)) << path;
  }
}

}  // namespace
}  // namespace quorex::sqlite
