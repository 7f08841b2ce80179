/*
 * Creates a plugin store in a temporary folder, alters the database file with plain SQL and checks
 * whether activation still accepts it. Activation looks at the file's identity, the migration
 * checkpoint, the host-owned tables and the foreign keys, and it puts the journal mode back to
 * WAL. Failure messages are compared in full, so each case shows which check refused the store.
 * The last test works through an activated store and its lock.
 */
#include "plugin_store/plugin_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "plugin_store/plugin_schema_verification.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace quorex::plugin_store {
namespace {

namespace fs = std::filesystem;

// The connection closes on return, so the change is made and no handle is left open when
// activation follows. The string may hold several statements. A failed ASSERT leaves just this
// helper, and the calling test goes on.
void run_sql(const fs::path& path, const std::string& sql) {
  auto db = sqlite::Database::open(path, {}).value();
  auto done = db.execute(sql);
  ASSERT_TRUE(done) << done.error().message;
}

// WAL mode is recorded in the database file itself, so a fresh read-only connection shows what the
// file says and not a setting of an earlier connection.
std::string journal_mode_on_disk(const fs::path& path) {
  auto db = sqlite::Database::open(path, {.read_only = true}).value();
  return db.journal_mode().value();
}

class PluginDatabase : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Neither parent folder exists yet, so create() works only if creation makes them. The member
  // dir has to be declared first, because path is built from it.
  fs::path path = dir.path() / "home" / "data" / "plugins.db";

  void create() {
    auto created = create_plugin_store(path);
    ASSERT_TRUE(created) << created.error().message();
  }
  // Success becomes a string of its own, so tests compare both outcomes in the same way and a
  // mismatch prints the actual message.
  std::string activation_failure() {
    auto activated = activate_plugin_store(path);
    return activated ? "<activated>" : activated.error().message();
  }
};

TEST_F(PluginDatabase, CreatesTheHostSchemaWithItsIdentity) {
  create();
  auto db = sqlite::Database::open(path, {.read_only = true}).value();
  EXPECT_EQ(db.application_id().value(), sqlite::application_id_from_tag("QXPL"));
  EXPECT_EQ(db.user_version().value(), 1);
  EXPECT_EQ(db.journal_mode().value(), "wal");
  auto listing = read_schema_objects(db).value();
  std::vector<std::tuple<std::string, std::string>> objects;
  for (const auto& object : listing) objects.emplace_back(object.type, object.name);
  // The whole listing is compared, so an additional table or index in a new store fails the test
  // just as a missing one does.
  EXPECT_EQ(objects, (std::vector<std::tuple<std::string, std::string>>{{"table", "__quorex_maintenance_progress"},
                                                                        {"table", "__quorex_migration_history"},
                                                                        {"table", "__quorex_plugin_objects"},
                                                                        {"table", "__quorex_plugin_schema_versions"},
                                                                        {"table", "__quorex_schema_state"}}));
  auto version = db.query_row<std::int64_t>("SELECT schema_version FROM __quorex_schema_state");
  EXPECT_EQ(std::get<0>(version.value()), 1);
  EXPECT_EQ(activation_failure(), "<activated>");
}

TEST_F(PluginDatabase, CreationNeverTakesOverAnExistingFile) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "keep";
  auto created = create_plugin_store(path);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "plugin store already exists: " + path.string());
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

TEST_F(PluginDatabase, CreationThatFailsHalfwayLeavesNoFiles) {
  fs::create_directories(path.parent_path());
  // Declared outside the block so that the result outlives the size limit, with a placeholder
  // error that the assignment replaces.
  PluginResult<PluginStore> created = tl::unexpected(PluginStoreError::invalid("not run"));
  {
    // With files held to 4096 bytes, the five tables cannot all be written, so creation starts and
    // then fails. The limit ends with the block, before the checks run.
    testing::FileSizeLimit limit(4096);
    created = create_plugin_store(path);
  }
  ASSERT_FALSE(created);
  // SQLite keeps the -wal and -shm files beside a database in WAL mode, so cleaning up after a
  // failure has to cover them too.
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
}

TEST_F(PluginDatabase, ActivationRefusesAStoreThatIsNotCurrent) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> change;
    std::string message;
  };
  // The user version and the application id share one message, as both belong to the identity.
  // SQLite stores the text of each CREATE statement and edits it when a column is added, so such a
  // table no longer matches the snapshot. The view has the name of a host table and can be queried
  // like one, yet it is refused as well.
  const std::vector<Case> cases = {
      {"user version 2", [](const fs::path& p) { run_sql(p, "PRAGMA user_version = 2"); },
       "invalid plugin store: current plugin store has an incompatible host identity"},
      {"another application id", [](const fs::path& p) { run_sql(p, "PRAGMA application_id = 1364741200"); },
       "invalid plugin store: current plugin store has an incompatible host identity"},
      {"checkpoint 2", [](const fs::path& p) { run_sql(p, "UPDATE __quorex_schema_state SET schema_version = 2"); },
       "invalid plugin store: current plugin migration checkpoint is not current"},
      {"checkpoint row gone", [](const fs::path& p) { run_sql(p, "DELETE FROM __quorex_schema_state"); },
       "failed to read current plugin migration checkpoint: query returned no rows"},
      {"column added to a host table",
       [](const fs::path& p) { run_sql(p, "ALTER TABLE __quorex_plugin_objects ADD COLUMN extra TEXT"); },
       "invalid plugin store: host-owned plugin schema object __quorex_plugin_objects differs from the current "
       "snapshot"},
      {"host table dropped", [](const fs::path& p) { run_sql(p, "DROP TABLE __quorex_plugin_schema_versions"); },
       "invalid plugin store: host-owned plugin schema object __quorex_plugin_schema_versions differs from the "
       "current snapshot"},
      {"host table replaced by a view",
       [](const fs::path& p) {
         run_sql(p,
                 "DROP TABLE __quorex_plugin_schema_versions;"
                 " CREATE VIEW __quorex_plugin_schema_versions AS SELECT 'p' AS plugin_id, 1 AS version");
       },
       "invalid plugin store: host-owned plugin schema object __quorex_plugin_schema_versions differs from the "
       "current snapshot"},
      {"history table changed",
       [](const fs::path& p) { run_sql(p, "ALTER TABLE __quorex_migration_history ADD COLUMN note TEXT"); },
       "invalid plugin store: host-owned plugin schema object __quorex_migration_history differs from the current "
       "snapshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Creation refuses an existing file, so the store of the previous case must go first. In the
    // first round there is nothing to remove.
    remove_plugin_store_files(path);
    create();
    c.change(path);
    EXPECT_EQ(activation_failure(), c.message);
    // Refusing a store must not delete it; the file stays where it was.
    EXPECT_TRUE(fs::is_regular_file(path));
  }
}

TEST_F(PluginDatabase, ActivationOfAMissingStore) {
  EXPECT_EQ(activation_failure(), "plugin store does not exist: " + path.string());
  // A folder at the path is no store either, and it gets the same message as a missing file.
  fs::create_directories(path);
  EXPECT_EQ(activation_failure(), "plugin store does not exist: " + path.string());
}

TEST_F(PluginDatabase, PlugInTablesAreAllowedAndJournalModeIsRestored) {
  create();
  // The table is registered in __quorex_plugin_objects while its index has no row there, and
  // activation accepts both. The journal mode set here stays in the file after the connection
  // closes, which the next assertion confirms.
  run_sql(path,
          "PRAGMA journal_mode = DELETE;"
          " CREATE TABLE notes_items (id INTEGER PRIMARY KEY, body TEXT);"
          " CREATE INDEX notes_items_by_body ON notes_items(body);"
          " INSERT INTO __quorex_plugin_objects VALUES ('notes', 'table', 'items', 'items', 'notes_items')");
  ASSERT_EQ(journal_mode_on_disk(path), "delete");
  EXPECT_EQ(activation_failure(), "<activated>");
  EXPECT_EQ(journal_mode_on_disk(path), "wal");
}

TEST_F(PluginDatabase, ActivationReportsAForeignKeyViolation) {
  create();
  // The insert has to succeed although parent 99 does not exist, so the fault is found at
  // activation and not here. The id column is an INTEGER PRIMARY KEY and therefore the row id,
  // which is why the message names row 4.
  run_sql(path,
          "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
          " CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id));"
          " INSERT INTO child VALUES (4, 99)");
  EXPECT_EQ(activation_failure(), "invalid plugin store: foreign-key violation in child row 4");
}

TEST_F(PluginDatabase, LockedStoreRunsWorkAndReportsAPoisonedLock) {
  create();
  auto store = activate_plugin_store(path).value();
  auto count = store.with_lock([](PluginConnection& c) -> PluginResult<std::uint64_t> {
    EXPECT_FALSE(c.transaction_owner);
    EXPECT_FALSE(c.transaction_poisoned);
    return count_plugin_store_rows(c.db, "__quorex_plugin_objects");
  });
  EXPECT_EQ(count.value(), 0u);
  // The exception passes through with_lock to the caller and marks the lock as poisoned, because
  // work cut short may have left the connection in an unknown state.
  EXPECT_THROW((void)store.with_lock([](PluginConnection&) -> PluginResult<void> { throw std::runtime_error("x"); }),
               std::runtime_error);
  // This work would succeed by itself, so the error below can come only from the poisoned lock.
  auto after = store.with_lock([](PluginConnection&) -> PluginResult<void> { return {}; });
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message(), "invalid plugin store: plugin store lock was poisoned");
}

}  // namespace
}  // namespace quorex::plugin_store
