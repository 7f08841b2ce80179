#include "plugin_store/plugin_statements.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/reply_encoders.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"

namespace quorex::plugin_store {
namespace {

namespace fs = std::filesystem;

const std::string kDone = "<done>";

void write_behind_the_store(const fs::path& path, const std::string& sql) {
  auto db = sqlite::Database::open(path, {}).value();
  auto done = db.execute(sql);
  ASSERT_TRUE(done) << done.error().message;
}

// Peak resident memory of the process in bytes.

class PluginStatements : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path path = dir.path() / "plugins.db";
  std::optional<PluginStore> store;

  void SetUp() override {
    auto created = create_plugin_store(path);
    ASSERT_TRUE(created) << created.error().message();
    store.emplace(std::move(*created));
  }
  // A restart: the store is closed and activated again.
  void restart() {
    store.reset();
    auto activated = activate_plugin_store(path);
    ASSERT_TRUE(activated) << activated.error().message();
    store.emplace(std::move(*activated));
  }
  std::string run(const std::optional<std::string>& plugin, bool host, const std::string& sql) {
    PluginCaller caller{.window = "main", .plugin_id = plugin, .host = host};
    auto done = execute_plugin_statement(*store, sql, {}, std::nullopt, caller);
    return done ? kDone : done.error().message();
  }
  std::string read(const std::optional<std::string>& plugin, bool host, const std::string& sql) {
    PluginCaller caller{.window = "main", .plugin_id = plugin, .host = host};
    auto rows = select_plugin_rows(*store, sql, {}, std::nullopt, caller, commands::encode_plugin_database_rows_reply);
    return rows ? *rows : rows.error().message();
  }
  // The interface's own layer, and a plug-in's statement.
  std::string layer(const std::string& sql) { return run(std::nullopt, true, sql); }
  std::string as(const std::string& plugin, const std::string& sql) { return run(plugin, false, sql); }
  void record(const std::string& plugin, const std::string& table) {
    ASSERT_EQ(layer(fmt::format("INSERT INTO __quorex_plugin_objects VALUES ('{0}', 'table', '{1}', '{1}', '{1}')",
                                plugin, table)),
              kDone);
  }
};

// The statements that once made every plug-in's database unreachable from the next start on.
TEST_F(PluginStatements, APluginsForeignKeyNeverFailsTheNextStart) {
  for (const auto* table : {"p_demo_a", "p_demo_b"}) record("demo", table);
  record("other", "p_other_notes");
  ASSERT_EQ(layer("CREATE TABLE p_demo_a (k TEXT)"), kDone);
  ASSERT_EQ(layer("CREATE TABLE p_demo_b (x TEXT)"), kDone);
  ASSERT_EQ(layer("CREATE TABLE p_other_notes (v TEXT)"), kDone);
  ASSERT_EQ(as("other", "INSERT INTO p_other_notes VALUES ('kept')"), kDone);

  const std::string refused = "plugin database execute failed: not authorized: table {} declares a foreign key; "
                              "plug-in tables may not reference other tables";
  EXPECT_EQ(as("demo", "DROP TABLE p_demo_b"), kDone);
  EXPECT_EQ(as("demo", "CREATE TABLE p_demo_b (x TEXT REFERENCES p_demo_a (k))"),
            fmt::format(fmt::runtime(refused), "p_demo_b"));
  EXPECT_EQ(as("demo", "CREATE TABLE p_demo_b (x TEXT, FOREIGN KEY (x) REFERENCES p_other_notes (v))"),
            fmt::format(fmt::runtime(refused), "p_demo_b"));
  EXPECT_EQ(as("demo", "ALTER TABLE p_demo_a ADD COLUMN y TEXT REFERENCES p_demo_a (k)"),
            fmt::format(fmt::runtime(refused), "p_demo_a"));
  EXPECT_EQ(layer("CREATE TABLE p_demo_b (x TEXT REFERENCES p_demo_a (k))"),
            fmt::format(fmt::runtime(refused), "p_demo_b"));
  // A refusal inside an open transaction leaves the transaction's earlier work in place.
  auto owner = begin_plugin_transaction(*store, "main").value();
  PluginCaller demo{.window = "main", .plugin_id = "demo", .host = false};
  EXPECT_TRUE(execute_plugin_statement(*store, "INSERT INTO p_demo_a VALUES ('one')", {}, owner, demo));
  EXPECT_FALSE(execute_plugin_statement(*store, "CREATE TABLE p_demo_b (x REFERENCES p_demo_a)", {}, owner, demo));
  ASSERT_TRUE(finish_plugin_transaction(*store, owner, true));
  EXPECT_EQ(read("demo", false, "SELECT k FROM p_demo_a"), R"([{"k":"one"}])");
  EXPECT_EQ(as("demo", "CREATE TABLE p_demo_b (x TEXT)"), kDone);

  restart();
  EXPECT_EQ(read("other", false, "SELECT v FROM p_other_notes"), R"([{"v":"kept"}])");
  EXPECT_EQ(read("demo", false, "SELECT count(*) AS n FROM p_demo_b"), R"([{"n":0}])");
}

// No DDL of a plug-in leaves a table under a name its records do not give it: a rename to
// another plug-in's name would hand that plug-in the rows once it declares the table.
TEST_F(PluginStatements, APluginsDdlNeverLeavesATableUnderANameNotItsOwn) {
  record("demo", "p_demo_a");
  record("demo", "p_demo_b");
  ASSERT_EQ(layer("CREATE TABLE p_demo_a (secret TEXT)"), kDone);
  ASSERT_EQ(as("demo", "INSERT INTO p_demo_a VALUES ('demo only')"), kDone);
  const std::string refused = "plugin database execute failed: not authorized: ";
  struct Case {
    const char* sql;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"ALTER TABLE p_demo_a RENAME TO p_keep_x", refused + "table p_keep_x does not belong to plug-in demo"},
      {"ALTER TABLE main.p_demo_a RENAME TO \"P_KEEP_X\"", refused + "table p_keep_x does not belong to plug-in demo"},
      {"ALTER TABLE p_demo_a RENAME TO unrecorded", refused + "table unrecorded does not belong to plug-in demo"},
      {"CREATE TABLE p_keep_y (v TEXT)", refused + "table p_keep_y does not belong to plug-in demo"},
      {"CREATE TABLE unrecorded AS SELECT * FROM p_demo_a", refused + "table unrecorded does not belong to plug-in demo"},
      {"CREATE TEMP TABLE p_keep_x (v TEXT)", refused + "table p_keep_x does not belong to plug-in demo"},
  };
  for (const auto& c : cases) EXPECT_EQ(as("demo", c.sql), c.error) << c.sql;
  // Under one of its own records a rename is the plug-in's own business.
  EXPECT_EQ(as("demo", "ALTER TABLE p_demo_a RENAME TO p_demo_b"), kDone);
  EXPECT_EQ(as("demo", "ALTER TABLE p_demo_b RENAME TO p_demo_a"), kDone);

  // The other plug-in declares its table later and finds it empty: demo's rows never became its.
  record("keep", "p_keep_x");
  ASSERT_EQ(layer("CREATE TABLE IF NOT EXISTS p_keep_x (secret TEXT)"), kDone);
  EXPECT_EQ(read("keep", false, "SELECT count(*) AS n FROM p_keep_x"), R"([{"n":0}])");
  EXPECT_EQ(read("demo", false, "SELECT secret FROM p_demo_a"), R"([{"secret":"demo only"}])");
  EXPECT_EQ(as("demo", "ALTER TABLE p_demo_a RENAME TO p_keep_z"), refused + "table p_keep_z does not belong to plug-in demo");
  EXPECT_EQ(read(std::nullopt, true, "SELECT group_concat(name) AS names FROM (SELECT name FROM sqlite_schema WHERE "
                                      "type = 'table' AND name LIKE 'p\\_%' ESCAPE '\\' ORDER BY name)"),
            R"([{"names":"p_demo_a,p_keep_x"}])");
  restart();
  EXPECT_EQ(read("keep", false, "SELECT count(*) AS n FROM p_keep_x"), R"([{"n":0}])");
}

// The schema steps of a migration run scoped to the plug-in, on its own tables only.
TEST_F(PluginStatements, MigrationStepsRunScopedToThePlugin) {
  record("acme.notes", "p_acme_notes_notes");
  record("acme.other", "p_acme_other_notes");
  ASSERT_EQ(layer("CREATE TABLE p_acme_notes_notes (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"), kDone);
  ASSERT_EQ(layer("CREATE TABLE p_acme_other_notes (v TEXT)"), kDone);
  for (const std::string sql :
       {"ALTER TABLE p_acme_notes_notes ADD COLUMN color TEXT", "ALTER TABLE p_acme_notes_notes RENAME COLUMN v TO body",
        "ALTER TABLE p_acme_notes_notes DROP COLUMN color", "CREATE INDEX idx_p_acme_notes_notes_body ON p_acme_notes_notes (body)",
        "DROP INDEX IF EXISTS idx_p_acme_notes_notes_body"})
    EXPECT_EQ(as("acme.notes", sql), kDone) << sql;
  EXPECT_EQ(as("acme.notes", "ALTER TABLE p_acme_other_notes ADD COLUMN x"),
            "plugin database execute failed: not authorized: table p_acme_other_notes does not belong to plug-in acme.notes");
  EXPECT_EQ(as("acme.notes", "INSERT INTO p_acme_notes_notes (body) VALUES ('b')"), kDone);
  EXPECT_EQ(read("acme.notes", false, "SELECT * FROM p_acme_notes_notes"), R"([{"body":"b","id":1}])");
  restart();
}

// A store in which a plug-in's table already fails the check (made before the refusal above):
// that plug-in is quarantined with a clear error, the others keep their data, and the layer can
// still drop its tables.
TEST_F(PluginStatements, AFailingPluginIsQuarantinedAndTheOthersKeepWorking) {
  store.reset();
  write_behind_the_store(path,
          "CREATE TABLE p_demo_a (k TEXT); CREATE TABLE p_demo_b (x TEXT REFERENCES p_demo_a (k));"
          " CREATE TABLE p_other_notes (v TEXT); INSERT INTO p_other_notes VALUES ('kept');"
          " INSERT INTO __quorex_plugin_objects VALUES ('demo', 'table', 'a', 'a', 'p_demo_a'),"
          " ('demo', 'table', 'b', 'b', 'p_demo_b'), ('other', 'table', 'notes', 'notes', 'p_other_notes')");
  restart();
  EXPECT_EQ(read("other", false, "SELECT v FROM p_other_notes"), R"([{"v":"kept"}])");
  const std::string quarantined =
      "invalid plugin store: the database of plug-in demo is unavailable: its tables failed the Plugin Store's "
      "start-up check (table p_demo_b: foreign key mismatch - \"p_demo_b\" referencing \"p_demo_a\"); uninstall the "
      "plug-in with its data to repair it";
  EXPECT_EQ(read("demo", false, "SELECT 1 AS n"), quarantined);
  EXPECT_EQ(as("demo", "DELETE FROM p_demo_a"), quarantined);
  EXPECT_EQ(run("demo", true, "DROP TABLE p_demo_b"), kDone);
  EXPECT_EQ(layer("DELETE FROM __quorex_plugin_objects WHERE plugin_id = 'demo' AND physical_name = 'p_demo_b'"), kDone);
  EXPECT_EQ(read("demo", false, "SELECT 1 AS n"), quarantined);
  // Once its records are gone it may come back at once.
  EXPECT_EQ(layer("DELETE FROM __quorex_plugin_objects WHERE plugin_id = 'demo'"), kDone);
  EXPECT_EQ(read("demo", false, "SELECT 1 AS n"), R"([{"n":1}])");
  restart();
  EXPECT_EQ(read("demo", false, "SELECT 1 AS n"), R"([{"n":1}])");
}

// Only the interface's own layer, which shows the host token, sends statements for no plug-in.
TEST_F(PluginStatements, AStatementForNoPluginNeedsTheHostToken) {
  const std::string unscoped = "invalid plugin store: a plug-in database statement must name the plug-in it runs for";
  EXPECT_EQ(run(std::nullopt, false, "DELETE FROM __quorex_plugin_objects"), unscoped);
  EXPECT_EQ(read(std::nullopt, false, "SELECT physical_name FROM __quorex_plugin_objects"), unscoped);
  EXPECT_EQ(read(std::nullopt, true, "SELECT count(*) AS n FROM __quorex_plugin_objects"), R"([{"n":0}])");
  EXPECT_TRUE(store->is_host_token(store->host_token()));
  EXPECT_FALSE(store->is_host_token(""));
  EXPECT_GE(store->host_token().size(), 32u);
}

// Two plug-ins that once came to one physical name: neither drops it while the other records
// it, and no new record gives a name to a second plug-in.
TEST_F(PluginStatements, ANameTwoPluginsRecordIsNeverDroppedOrShared) {
  // The records the first naming rule left, which the store no longer lets anyone write.
  store.reset();
  write_behind_the_store(
      path,
      "CREATE TABLE p_revw_notes_notes (v TEXT); CREATE INDEX p_revw_notes_notes_v ON p_revw_notes_notes (v);"
      " INSERT INTO __quorex_plugin_objects VALUES"
      " ('revw.notes', 'table', 'p_revw_notes_notes', 'p_revw_notes_notes', 'p_revw_notes_notes'),"
      " ('revw.no-tes', 'table', 'p_revw_notes_notes', 'p_revw_notes_notes', 'p_revw_notes_notes'),"
      " ('revw.notes', 'index', 'notes', 'v', 'p_revw_notes_notes_v'),"
      " ('revw.no-tes', 'index', 'notes', 'v', 'p_revw_notes_notes_v')");
  restart();
  record("acme.a", "p_acme_a_t");
  ASSERT_EQ(as("revw.notes", "INSERT INTO p_revw_notes_notes VALUES ('mine')"), kDone);

  const std::string refused = "plugin database execute failed: not authorized: ";
  EXPECT_EQ(run("revw.no-tes", true, "DROP TABLE p_revw_notes_notes"),
            refused + "table p_revw_notes_notes also belongs to plug-in revw.notes");
  EXPECT_EQ(as("revw.no-tes", "DROP INDEX p_revw_notes_notes_v"),
            refused + "index p_revw_notes_notes_v also belongs to plug-in revw.notes");
  EXPECT_EQ(layer("INSERT INTO __quorex_plugin_objects VALUES ('acme.b', 'table', 't', 't', 'P_ACME_A_T')"),
            refused + "p_acme_a_t belongs to another plug-in");
  EXPECT_EQ(layer("UPDATE __quorex_plugin_objects SET physical_name = 'p_acme_a_t' WHERE plugin_id = 'revw.notes' "
                  "AND object_type = 'table'"),
            refused + "p_acme_a_t belongs to another plug-in");
  // A record the two already share may be written again, as the layer does at each creation.
  EXPECT_EQ(layer("INSERT OR REPLACE INTO __quorex_plugin_objects VALUES ('revw.no-tes', 'table', "
                  "'p_revw_notes_notes', 'p_revw_notes_notes', 'p_revw_notes_notes')"),
            kDone);
  EXPECT_EQ(read(std::nullopt, true, "SELECT count(*) AS n FROM __quorex_plugin_objects WHERE plugin_id = 'acme.b'"),
            R"([{"n":0}])");
  // Once the other's records are gone, the last owner drops it.
  ASSERT_EQ(layer("DELETE FROM __quorex_plugin_objects WHERE plugin_id = 'revw.no-tes'"), kDone);
  EXPECT_EQ(read("revw.notes", false, "SELECT v FROM p_revw_notes_notes"), R"([{"v":"mine"}])");
  EXPECT_EQ(as("revw.notes", "DROP TABLE p_revw_notes_notes"), kDone);
}

// A row of twenty 8 MB values is refused before its text is written: the select stays near
// the answer's cap instead of passing it many times over.
TEST_F(PluginStatements, AWideRowIsRefusedBeforeItsTextIsWritten) {
  std::string columns;
  for (int i = 0; i < 20; ++i) columns += fmt::format("{}randomblob(8000000) AS c{}", i ? ", " : "", i);
  const testing::PeakMemory memory;
  EXPECT_EQ(read(std::nullopt, true, "SELECT " + columns),
            "plugin database row decoding failed: the answer is larger than 50331648 bytes; select fewer rows or "
            "smaller values");
  EXPECT_LT(memory.rise(), std::int64_t{512} << 20);

  std::string wide = "SELECT 0 AS c0";
  for (int i = 1; i <= kPluginAnswerColumnLimit; ++i) wide += fmt::format(", {0} AS c{0}", i);
  EXPECT_EQ(read(std::nullopt, true, wide),
            "plugin database query preparation failed: the answer has 257 columns; a select answers at most 256");
  // Values that fit are written whole, right up to the cap.
  auto fits = read(std::nullopt, true, "SELECT zeroblob(8000000) AS a, zeroblob(8000000) AS b");
  EXPECT_EQ(fits.size(), 2 * (2 * 8000000 + 1) + 13u) << fits.substr(0, 100);
}

}  // namespace
}  // namespace quorex::plugin_store
