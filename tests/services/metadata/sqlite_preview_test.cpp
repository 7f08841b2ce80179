/*
 * Checks the read-only SQLite preview against databases made with the plain library: the table
 * list with columns and counts, and single pages of rows as JSON. Each test writes its database in
 * a temporary folder, usually closes it, and then passes only the path to the preview. Many
 * databases are hostile in shape: odd names, bytes that are not UTF-8, a missing module, or
 * generated columns whose values are vastly larger than the file. The preview must bound its
 * output and memory, report errors per table where it can, and leave the folder unchanged.
 */
#include "services/metadata/sqlite_preview.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "support/peak_memory.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;

// A database made with the plain library, so the preview's own code is not used to set it up.
class Db {
 public:
  // Opening creates the file when it is absent. Tests put the object in an inner block so that the
  // connection is closed before the preview reads the file.
  explicit Db(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
  ~Db() { sqlite3_close(db_); }
  // Takes several statements at once. A failed ASSERT leaves only this function, so the test
  // itself goes on to its next line.
  void exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keyed by file name, so comparing two of these maps shows a file that was added, removed or
// changed.
std::map<std::string, std::string> folder_bytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = bytes_of(entry.path());
  return files;
}

class SqlitePreview : public ::testing::Test {
 protected:
  std::string path(const std::string& name = "a.db") const { return (dir_.path() / name).string(); }
  const fs::path& dir() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
};

TEST_F(SqlitePreview, ListsUserTablesWithColumnsAndCountsAndHidesSqliteNames) {
  {
    Db db(path());
    // The doubled quotes are SQL escapes, so the first name is we"ird. AUTOINCREMENT and ANALYZE
    // make SQLite add tables of its own whose names start with "sqlite_".
    db.exec(R"(CREATE TABLE "we""ird" (a INTEGER NOT NULL, b, c TEXT, PRIMARY KEY (c, a));
               CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);
               INSERT INTO items (name) VALUES ('x'), ('y');
               CREATE TABLE SQLiteX (v); CREATE TABLE my_sqlite (v); CREATE TABLE sqlite (v);
               CREATE VIEW v AS SELECT * FROM items; CREATE INDEX i ON items(name);
               ANALYZE;)");
  }
  auto info = sqlite_preview_list_tables(path());
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->path, path());
  std::vector<std::string> names;
  for (const auto& t : info->tables) names.push_back(t.name);
  // "sqlite" itself has nothing after the six letters, so it stays.
  EXPECT_EQ(names, (std::vector<std::string>{"items", "my_sqlite", "sqlite", "we\"ird"}));

  const auto& weird = info->tables.back();
  EXPECT_EQ(weird.row_count, 0);
  EXPECT_EQ(weird.error, std::nullopt);
  ASSERT_EQ(weird.columns.size(), 3u);
  EXPECT_EQ(*json::to_json(weird.columns[0]), R"({"name":"a","typeAffinity":"INTEGER","notnull":true,"pk":true})");
  // A column declared without a type has an empty string here, not null.
  EXPECT_EQ(*json::to_json(weird.columns[1]), R"({"name":"b","typeAffinity":"","notnull":false,"pk":false})");
  // Both columns of the compound key are marked, whatever their place in it.
  EXPECT_TRUE(weird.columns[2].pk);
  EXPECT_EQ(info->tables.front().row_count, 2);

  // A file that has no user tables, one that is not a database, and no file at all.
  { Db empty(path("empty.db")); empty.exec("PRAGMA user_version = 1"); }
  // Setting user_version made the library write a first page, so this is a real database without
  // tables, and its list is empty.
  EXPECT_EQ(*json::to_json(*sqlite_preview_list_tables(path("empty.db"))),
            R"({"path":")" + path("empty.db") + R"(","tables":[]})");
  std::ofstream(path("text.db")) << "just some text that is long enough to be a page header? no.\n";
  // SQLite looks at the header only when it first needs the content, so the failure appears at the
  // first query and not at opening.
  EXPECT_EQ(sqlite_preview_list_tables(path("text.db")).error(),
            "Failed to prepare sqlite_master query: file is not a database");
  // A missing file is reported; a plain open would have created it.
  EXPECT_EQ(sqlite_preview_list_tables(path("missing.db")).error(), "File does not exist: " + path("missing.db"));
}

TEST_F(SqlitePreview, ATableWithAnUnknownModuleCarriesItsErrorAndTheOthersAreDescribed) {
  {
    Db db(path());
    // The fts5 table brings ordinary helper tables with it, which is why the results are looked up
    // by name below and not by position.
    db.exec("CREATE VIRTUAL TABLE f USING fts5(body); CREATE TABLE plain (x);");
    // Make the schema name a module this library has not got.
    db.exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE VIRTUAL TABLE f USING nosuchmod(body)'"
            " WHERE name = 'f'; PRAGMA writable_schema = OFF;");
  }
  auto info = sqlite_preview_list_tables(path());
  ASSERT_TRUE(info) << info.error();
  std::map<std::string, DatabaseTableMeta> by_name;
  for (auto& t : info->tables) by_name[t.name] = t;
  ASSERT_TRUE(by_name.contains("f"));
  EXPECT_TRUE(by_name["f"].error.has_value());
  // The count is absent and not 0, so a table that cannot be read does not look like an empty one.
  EXPECT_EQ(by_name["f"].row_count, std::nullopt);
  EXPECT_TRUE(by_name["f"].columns.empty());
  EXPECT_EQ(by_name["plain"].error, std::nullopt);
  EXPECT_EQ(by_name["plain"].row_count, 0);
}

TEST_F(SqlitePreview, PagesAreClampedAndCellsEncodedByStorageClass) {
  {
    Db db(path());
    db.exec(R"(CREATE TABLE "q""t" (i, r, t, b);
               INSERT INTO "q""t" VALUES (9223372036854775807, 1e999, 'hé', X'010203');
               INSERT INTO "q""t" VALUES (-9223372036854775808, -1e999, NULL, X'');
               INSERT INTO "q""t" VALUES (3, 0.5, 'c', NULL);)");
  }
  auto page = sqlite_preview_query_table(path(), "q\"t", 100, 0);
  ASSERT_TRUE(page) << page.error();
  // Both ends of the 64-bit integer range come through exactly. 1e999 overflows to infinity, which
  // JSON cannot hold, so it becomes null just like NULL. A blob shows only its length: three bytes
  // give 3, an empty one 0.
  EXPECT_EQ(*json::to_json(*page),
            R"({"columns":["i","r","t","b"],"rows":[[9223372036854775807,null,"hé",{"__blob__":3}],)"
            R"([-9223372036854775808,null,null,{"__blob__":0}],[3,0.5,"c",null]],"totalCount":3,"offset":0,"limit":100})");

  // The first pair is what is asked for, the second what the page reports as used.
  struct Case {
    std::int64_t limit, offset;
    std::int64_t used_limit, used_offset;
    std::size_t rows;
  };
  // Limits are brought into 1 to 10000 and negative offsets become 0. An offset past the end is
  // kept: 10 in a table of 3 rows gives no rows, and the total still says 3.
  for (const auto& c : std::vector<Case>{{0, 0, 1, 0, 1},
                                         {-7, -5, 1, 0, 1},
                                         {20'000, 1, 10'000, 1, 2},
                                         {std::numeric_limits<std::int64_t>::max(), 2, 10'000, 2, 1},
                                         {5, 10, 5, 10, 0}}) {
    auto p = sqlite_preview_query_table(path(), "q\"t", c.limit, c.offset);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->limit, c.used_limit) << c.limit;
    EXPECT_EQ(p->offset, c.used_offset) << c.offset;
    EXPECT_EQ(p->rows.size(), c.rows) << c.limit << " " << c.offset;
    EXPECT_EQ(p->total_count, 3);
  }
}

// A generated column once made the preview of an 8 KB file allocate gigabytes.
TEST_F(SqlitePreview, LargeCellsAreTruncatedAndAPageKeepsToItsByteBudget) {
  {
    Db db(path());
    // Generated columns are computed when read and take no room in the file: `printed` asks for
    // 20000000 characters and `blob` for 100000000 bytes in every row. Only `stored` really holds
    // its 100000 characters.
    db.exec("CREATE TABLE huge (id INTEGER PRIMARY KEY, stored TEXT, printed AS (printf('%.*c', 20000000, 'x')),"
            " blob AS (zeroblob(100000000)), wide AS (printf('%.*c', 100000, 'y')));"
            "INSERT INTO huge (stored) VALUES (printf('%.*c', 100000, 'z')), ('short');"
            "CREATE TABLE many (n INTEGER PRIMARY KEY, a AS (printf('%.*c', 20000, 'a')), b AS (a), c AS (a), d AS (a),"
            " e AS (a), f AS (a), g AS (a), h AS (a));"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300)"
            " INSERT INTO many (n) SELECT i FROM c;");
  }
  auto page = sqlite_preview_query_table(path(), "huge", 10, 0);
  ASSERT_TRUE(page) << page.error();
  ASSERT_EQ(page->rows.size(), 2u);
  const auto& row = page->rows[0];
  // A cut cell becomes an object with the first kMaxPreviewCellBytes bytes of the text and the
  // full length, here 100000.
  const json::Value stored{{"__text__", std::string(kMaxPreviewCellBytes, 'z')}, {"__truncated__", 100000}};
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[1], stored);
  // SQLite's printf gives NULL once its text would pass the connection's length limit.
  EXPECT_TRUE(row[2].is_null() || row[2].contains("__truncated__")) << row[2].dump().substr(0, 100);
  // A value too large to be read at all has no known length.
  EXPECT_EQ(row[3], (json::Value{{"__text__", ""}, {"__truncated__", nullptr}}));
  EXPECT_EQ(row[4]["__truncated__"], 100000);
  // The cut is made per cell: a short value in the same column stays a plain string.
  EXPECT_EQ(page->rows[1][1], "short");
  EXPECT_LT(json::to_json(*page)->size(), 4 * kMaxPreviewCellBytes);

  // Each row has eight text columns of 20000 characters, 160000 in all, so the 300 rows would come
  // to 48000000 characters uncut.
  auto first = sqlite_preview_query_table(path(), "many", 1000, 0);
  ASSERT_TRUE(first) << first.error();
  const auto held = static_cast<std::int64_t>(first->rows.size());
  EXPECT_GT(held, 0);
  // The table has 300 rows and 1000 were asked for, so a smaller number means the byte budget
  // ended the page.
  EXPECT_LT(held, 300);
  // The reported limit is the number of rows really held, not the number requested. A caller can
  // add it to the offset to find the next page.
  EXPECT_EQ(first->limit, held);
  // The serialised page may pass the budget by up to 1 MiB.
  EXPECT_LE(json::to_json(*first)->size(), kMaxPreviewPageBytes + (std::size_t{1} << 20));
  auto next = sqlite_preview_query_table(path(), "many", 1000, held);
  ASSERT_TRUE(next) << next.error();
  // The numbers start at 1, so the row at offset `held` is held + 1: no row is skipped or repeated
  // between the pages.
  EXPECT_EQ(next->rows.front()[0], held + 1);
}

// One row of 60 generated columns of 16 MB each once took 1.9 GB.
TEST_F(SqlitePreview, AWideRowCostsMemoryNearThePageCapNotItsValues) {
  // Each value of the first table is 16000000 hex digits, 960000000 for the whole row. In the
  // second they are 2000000 characters each, 60000000 per row, which tests many values that are
  // each small enough to be read.
  std::string wide = "CREATE TABLE wide (id INTEGER PRIMARY KEY";
  for (int i = 0; i < 60; ++i) wide += fmt::format(", c{} AS (hex(zeroblob(8000000)))", i);
  std::string broad = "CREATE TABLE broad (id INTEGER PRIMARY KEY";
  for (int i = 0; i < 30; ++i) broad += fmt::format(", c{} AS (printf('%.*c', 2000000, 'y'))", i);
  {
    Db db(path());
    db.exec(wide + "); INSERT INTO wide DEFAULT VALUES;");
    db.exec(broad + "); INSERT INTO broad DEFAULT VALUES;");
  }
  // Shows that the values are not stored: everything measured below comes from computing them.
  ASSERT_LT(fs::file_size(path()), 32u << 10);

  // Created just before the three calls and read straight after them, so that the checks, which
  // build large strings themselves, do not count.
  const testing::PeakMemory memory;
  auto info = sqlite_preview_list_tables(path());
  auto page = sqlite_preview_query_table(path(), "wide", 10, 0);
  auto broad_page = sqlite_preview_query_table(path(), "broad", 10, 0);
  const auto rise = memory.rise();
  ASSERT_TRUE(info) << info.error();
  ASSERT_TRUE(page) << page.error();
  ASSERT_TRUE(broad_page) << broad_page.error();
  // 512 MiB is well under the size of one wide row, so holding all its values at once would fail
  // here.
  EXPECT_LT(rise, std::int64_t{512} << 20);

  ASSERT_EQ(page->rows.size(), 1u);
  // The id and 60 generated columns: cells past the budget are shortened but never left out.
  ASSERT_EQ(page->rows[0].size(), 61u);
  // Past the connection's length limit: the value is not read, so its length is unknown.
  EXPECT_EQ(page->rows[0][60], (json::Value{{"__text__", ""}, {"__truncated__", nullptr}}));
  ASSERT_EQ(broad_page->rows.size(), 1u);
  ASSERT_EQ(broad_page->rows[0].size(), 31u);
  // This is the last column. Its value can be read, so unlike the one above it has a known length
  // and the beginning of its text.
  EXPECT_EQ(broad_page->rows[0][30],
            (json::Value{{"__text__", std::string(kMaxPreviewCellBytes, 'y')}, {"__truncated__", 2000000}}));
}

TEST_F(SqlitePreview, OnlyListedTableNamesAreQueried) {
  {
    Db db(path());
    db.exec("CREATE TABLE Items (x); CREATE VIEW v AS SELECT 1; CREATE TABLE sqliteX (x); CREATE TABLE e (a, b);");
  }
  // SQLite itself would accept "items" for Items, but the name must match the list exactly. That
  // also refuses the view, the hidden sqliteX, the schema table, an empty name and text that
  // carries SQL of its own.
  for (const std::string table : {"items", "v", "sqliteX", "sqlite_master", "Items\" UNION SELECT 1 --", ""}) {
    EXPECT_EQ(sqlite_preview_query_table(path(), table, 10, 0).error(), "Unknown table: " + table);
  }
  auto empty = sqlite_preview_query_table(path(), "e", 10, 0);
  ASSERT_TRUE(empty) << empty.error();
  // The column names come back even when there is no row to take them from.
  EXPECT_EQ(*json::to_json(*empty), R"({"columns":["a","b"],"rows":[],"totalCount":0,"offset":0,"limit":10})");
  EXPECT_EQ(sqlite_preview_query_table(path("none.db"), "e", 10, 0).error(), "File does not exist: " + path("none.db"));
}

TEST_F(SqlitePreview, TextAndNamesThatAreNotUtf8AreReplacedInsteadOfFailingThePage) {
  {
    Db db(path());
    // Puts a byte that is not UTF-8 into a column name, a declared type, a stored text (a, FF, b)
    // and a table name.
    db.exec("CREATE TABLE t (\"col\xFF\" ty\xFEpe); INSERT INTO t VALUES (CAST(X'61FF62' AS TEXT));"
            "CREATE TABLE \"bad\xFFname\" (x);");
  }
  auto page = sqlite_preview_query_table(path(), "t", 10, 0);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->columns, (std::vector<std::string>{"col\xEF\xBF\xBD"}));
  // The literal is split before b because b is a hex digit and would otherwise be read as part of
  // the escape.
  EXPECT_EQ(*json::to_json(page->rows), "[[\"a\xEF\xBF\xBD" "b\"]]");

  auto info = sqlite_preview_list_tables(path());
  ASSERT_TRUE(info) << info.error();
  // A table name that is not UTF-8 could never be asked for again, so it is not offered.
  ASSERT_EQ(info->tables.size(), 1u);
  EXPECT_EQ(info->tables[0].error, std::nullopt);
  ASSERT_EQ(info->tables[0].columns.size(), 1u);
  EXPECT_EQ(info->tables[0].columns[0].name, "col\xEF\xBF\xBD");
  EXPECT_EQ(info->tables[0].columns[0].type_affinity, "ty\xEF\xBF\xBDpe");
}

TEST_F(SqlitePreview, AWalDatabaseIsLeftByteForByteWithNothingBesideIt) {
  // Once closed by its writer, and while its writer still holds it with a log not yet merged.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closing the last connection merges the log into the database and removes it, so a.db stands
  // alone although it is still marked as WAL.
  sqlite3_close(writer);
  ASSERT_EQ(sqlite3_open(path("held.db").c_str(), &writer), SQLITE_OK);
  // With automatic checkpoints off and the writer left open, the table and its rows stay in
  // held.db-wal.
  ASSERT_EQ(sqlite3_exec(writer,
                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (x);"
                         "INSERT INTO t VALUES (1), (2);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Taken after all writing and before the first preview, so a difference later can come only from
  // the preview.
  const auto before = folder_bytes(dir());
  ASSERT_FALSE(before.contains("a.db-wal"));
  ASSERT_TRUE(before.contains("held.db-wal"));

  for (const auto* name : {"a.db", "held.db"}) {
    auto info = sqlite_preview_list_tables(path(name));
    ASSERT_TRUE(info) << info.error();
    ASSERT_EQ(info->tables.size(), 1u);
    // For held.db the two rows can be found only by reading the log as well as the main file.
    EXPECT_EQ(info->tables[0].row_count, 2) << name;
    auto page = sqlite_preview_query_table(path(name), "t", 10, 0);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->rows.size(), 2u) << name;
  }
  // Compared whole, not printed: the files are binary.
  EXPECT_TRUE(folder_bytes(dir()) == before);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : folder_bytes(dir())) names.push_back(name);
  // A usual reader of a WAL database would create a -wal and a -shm file beside a.db; neither may
  // appear. The pair beside held.db belongs to its writer.
  EXPECT_EQ(names, (std::vector<std::string>{"a.db", "held.db", "held.db-shm", "held.db-wal"}));
  // Kept open until here, because closing would merge the log and remove the very files being
  // compared.
  sqlite3_close(writer);
}

TEST_F(SqlitePreview, AFileNamedLikeAUriIsOpenedAsAFile) {
  // The colon and question mark are part of a plain file name. Db is given the absolute path,
  // which does not start with "file:" and so cannot be taken for a URI.
  const auto folder = dir() / "file:x.db?mode=rwc";
  fs::create_directories(folder.parent_path());
  { Db db(folder); db.exec("CREATE TABLE t (x)"); }
  const auto old_cwd = fs::current_path();
  // The name has to be passed as a relative one to begin with "file:". The old folder is restored
  // before the checks, since a failed ASSERT returns at once and would leave later tests in a
  // deleted folder.
  fs::current_path(dir());
  auto info = sqlite_preview_list_tables("file:x.db?mode=rwc");
  fs::current_path(old_cwd);
  ASSERT_TRUE(info) << info.error();
  // Read as a URI, the name would mean x.db, a new database without tables, so finding one table
  // proves the right file was opened.
  ASSERT_EQ(info->tables.size(), 1u);
}

// Three quotes become six. No quotes are put around the result, as "plain" shows, so the caller
// has to add them.
TEST(QuoteSqlIdentifier, DoublesEveryDoubleQuote) {
  EXPECT_EQ(quote_sql_identifier(R"(a"b"")"), R"(a""b"""")");
  EXPECT_EQ(quote_sql_identifier("plain"), "plain");
}

}  // namespace
}  // namespace quorex::metadata
