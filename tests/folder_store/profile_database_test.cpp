/*
 * Checks the SQLite profile store: what creation writes, what opening refuses and which edits the
 * schema itself blocks. Tests build a store from a seed, often alter it with plain SQL behind the
 * store's back, and compare the exact message that opening it gives. The fixture provides a
 * temporary home, and tests that reopen the store for several cases remove its files first so that
 * no edit carries over. The trigger cases share one open connection instead and undo their changes
 * through a savepoint.
 */
#include "folder_store/profile_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "folder_store/profile_fixture.h"
#include "folder_store/profile_schema.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::run_sql;
using testing::test_seed;

std::string read_bytes(const fs::path& path) {
  // Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::int64_t count(sqlite::Database& db, const std::string& table) {
  // A table name can't be bound as a parameter, so it is joined into the SQL; callers pass fixed
  // names.
  return std::get<0>(db.query_row<std::int64_t>("SELECT count(*) FROM " + table).value());
}

class ProfileDatabase : public ::testing::Test {
 protected:
  testing::TempDir home;
  // Built from `home`, so it has to stay declared after it.
  fs::path path = profile_database_path(home.path());

  // The message of a store that fails to open.
  std::string open_failure() {
    auto opened = open_profile_store(path);
    // An unexpected success gives a marker text, so the comparison fails and shows that the store
    // opened.
    return opened ? "<opened>" : opened.error().message();
  }
};

TEST_F(ProfileDatabase, CreatesAVerifiedVersionThreeStoreFromTheSeed) {
  {
    auto created = create_profile_store(path, test_seed(1'700'000'000'123, 7));
    ASSERT_TRUE(created) << created.error().message();
    sqlite::Database& db = *created;
    EXPECT_EQ(db.user_version().value(), 3);
    EXPECT_EQ(db.application_id().value(), kProfileApplicationId);
    EXPECT_EQ(db.journal_mode().value(), "wal");
    EXPECT_TRUE(db.foreign_keys().value());

    auto row = db.query_row<std::string, std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                            std::int64_t, std::int64_t>(
        "SELECT profile_id, store_generation, schema_version, profile_epoch, commit_revision,"
        " outbox_retention_floor, created_at_unix_ms, updated_at_unix_ms FROM profile_state");
    ASSERT_TRUE(row) << row.error().message;
    auto [profile_id, generation, version, epoch, revision, floor, created_at, updated_at] = *row;
    EXPECT_EQ(profile_id, testing::kProfileId);
    // The test can't know the generation in advance, so it checks that it is a UUID and that it
    // differs from the profile ID.
    EXPECT_TRUE(parse_uuid(generation));
    EXPECT_NE(generation, profile_id);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(epoch, 7);
    EXPECT_EQ(revision, 0);
    EXPECT_EQ(floor, 0);
    EXPECT_EQ(created_at, 1'700'000'000'123);
    EXPECT_EQ(updated_at, created_at);

    EXPECT_EQ(count(db, "profile_state"), 1);
    auto slots = db.query_rows<std::string, std::optional<std::string>, std::int64_t>(
        "SELECT slot, presentation_json, updated_at_unix_ms FROM global_property_slots ORDER BY slot");
    ASSERT_TRUE(slots);
    EXPECT_EQ(*slots, (std::vector<std::tuple<std::string, std::optional<std::string>, std::int64_t>>{
                          {"calendar", std::nullopt, 1'700'000'000'123},
                          {"rating", std::nullopt, 1'700'000'000'123},
                          {"tags", std::nullopt, 1'700'000'000'123}}));
    for (const char* table : {"folders", "folder_locations", "folder_operations", "folder_operation_folders",
                              "folder_bindings", "folder_presentations", "profile_change_sets", "global_tags",
                              "network_bookmarks"}) {
      EXPECT_EQ(count(db, table), 0) << table;
    }
    auto objects = list_profile_schema_objects(db).value();
    auto of_type = [&](const char* type) {
      return std::count_if(objects.begin(), objects.end(), [&](const auto& o) { return o.type == type; });
    };
    // The eleven tables are the two that hold seeded rows, profile_state and
    // global_property_slots, plus the nine found empty above.
    EXPECT_EQ(of_type("table"), 11);
    EXPECT_EQ(of_type("index"), 10);
    EXPECT_EQ(of_type("trigger"), 9);
  }
  // The header spells QXLP once the connection is closed and the WAL checkpointed.
  EXPECT_EQ(read_bytes(path).substr(68, 4), "QXLP");
  // Opening again runs the store's own checks on what creation wrote, and shows that the seeded
  // epoch 7 reached the file.
  auto reopened = open_profile_store(path);
  ASSERT_TRUE(reopened) << reopened.error().message();
  EXPECT_EQ(load_profile_state(*reopened).value().profile_epoch, 7);
}

TEST_F(ProfileDatabase, NeverCreatesOverAnExistingFile) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "someone else's";
  auto created = create_profile_store(path, test_seed());
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "profile store already exists: " + path.string());
  EXPECT_EQ(read_bytes(path), "someone else's");
}

TEST_F(ProfileDatabase, AFailedCreationLeavesNoFileBehind) {
  auto created = create_profile_store(path, test_seed(1, 0));  // epoch 0 breaks a CHECK
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "failed to initialize profile state: CHECK constraint failed: profile_epoch > 0");
  // The CHECK fails when the first row is written, after SQLite has made the file. Cleaning up
  // must therefore cover the side files that SQLite keeps next to a database as well, while the
  // new directory may stay.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
  }
  EXPECT_TRUE(fs::is_directory(path.parent_path()));
}

TEST_F(ProfileDatabase, CreationReportsAnUnusableParentDirectory) {
  std::ofstream(home.path() / "data") << "a file where the folder should be";
  auto created = create_profile_store(path, test_seed());
  ASSERT_FALSE(created);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this
  // tests for a prefix. What follows it is the system's own wording.
  EXPECT_EQ(created.error().message().rfind("failed to create profile store directory: ", 0), 0u)
      << created.error().message();
}

TEST_F(ProfileDatabase, OpeningAMissingStoreCreatesNothing) {
  EXPECT_EQ(open_failure(), "profile store does not exist: " + path.string());
  // Even the parent directory must not appear, so opening may not prepare the path as creation
  // does.
  EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST_F(ProfileDatabase, SeedingTheSlotsAgainKeepsTheFirstRows) {
  auto db = std::move(create_profile_store(path, test_seed(100)).value());
  ASSERT_TRUE(seed_global_property_slots(db, 200));
  auto times = db.query_rows<std::int64_t>("SELECT updated_at_unix_ms FROM global_property_slots");
  // The second seeding used 200, but the three rows keep 100: existing slots are left alone and
  // not updated.
  EXPECT_EQ(*times, (std::vector<std::tuple<std::int64_t>>{{100}, {100}, {100}}));

  // 2^63 is one more than 9223372036854775807, the largest integer SQLite can store, so it must be
  // refused and not wrap to a negative time.
  auto too_late = seed_global_property_slots(db, std::uint64_t{1} << 63);
  ASSERT_FALSE(too_late);
  EXPECT_EQ(too_late.error().message(), "invalid profile store: timestamp exceeds SQLite range");
}

TEST_F(ProfileDatabase, RefusesFilesOfAnotherIdentityOrVersion) {
  struct Case {
    const char* name;
    const char* setup;
    std::string failure;
  };
  // The first two files have no supported version either, yet the message names the application
  // ID, so identity is checked before version. The number 1364741200 is 0x51584C50, the bytes of
  // QXLP. Versions 1 and 4 lie on either side of the supported 3.
  const Case cases[] = {
      {"plain SQLite file", "CREATE TABLE notes (x)", "invalid profile store: unexpected SQLite application ID 0"},
      {"foreign application", "PRAGMA application_id = -1; CREATE TABLE t (x)",
       "invalid profile store: unexpected SQLite application ID -1"},
      {"version 1", "PRAGMA application_id = 1364741200; PRAGMA user_version = 1",
       "invalid profile store: schema version 1 is not supported by this build"},
      {"version 4", "PRAGMA application_id = 1364741200; PRAGMA user_version = 4",
       "invalid profile store: schema version 4 is not supported by this build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_profile_store_files(path);
    fs::create_directories(path.parent_path());
    run_sql(path, c.setup);
    EXPECT_EQ(open_failure(), c.failure);
    // Looks at the file without the store's checks. A refused file must not have gained the
    // profile tables.
    sqlite::Database after = testing::raw_connection(path);
    EXPECT_FALSE(after.query_row<std::string>("SELECT name FROM sqlite_master WHERE name = 'folders'"))
        << "never migrated";
  }
}

TEST_F(ProfileDatabase, RefusesATamperedSchema) {
  // Added, dropped and reworded objects must give the same message. The last two edits change the
  // definition text stored in sqlite_master without running any DDL, so they are found by
  // comparing the text itself, down to its carriage returns.
  const char* edits[] = {
      "CREATE TABLE extra (x INTEGER)",
      "CREATE INDEX global_tags_by_icon ON global_tags (icon)",
      "DROP TRIGGER profile_state_cannot_be_deleted",
      "DROP INDEX network_bookmarks_by_label",
      // The same definitions with other line ends or a looser check are not the schema.
      "PRAGMA writable_schema = ON;"
      " UPDATE sqlite_master SET sql = replace(sql, char(13), '') WHERE name = 'global_tags';"
      " PRAGMA writable_schema = OFF",
      "PRAGMA writable_schema = ON;"
      " UPDATE sqlite_master SET sql = replace(sql, 'profile_epoch > 0', 'profile_epoch >= 0')"
      " WHERE name = 'profile_state';"
      " PRAGMA writable_schema = OFF",
  };
  for (const char* edit : edits) {
    SCOPED_TRACE(edit);
    remove_profile_store_files(path);
    ASSERT_TRUE(create_profile_store(path, test_seed()));
    run_sql(path, edit);
    EXPECT_EQ(open_failure(), "invalid profile store: schema objects differ from the current profile snapshot");
  }
}

TEST_F(ProfileDatabase, RefusesABrokenStateRow) {
  using folder_store::profile_schema_statement;
  // Deleting the state row means dropping the trigger that forbids it. The trigger is put back
  // from its original text, so the schema comparison passes and the lack of a row is what gets
  // reported.
  const std::string restore_delete_guard = std::string(profile_schema_statement("profile_state_cannot_be_deleted"));
  struct Case {
    std::string edit;
    std::string failure;
  };
  // The first case sets the row to 4 while the file's user_version stays 3. In the last,
  // 3000000000 fits a 64-bit SQLite column but is above 2147483647, the largest signed 32-bit
  // value.
  const Case cases[] = {
      {"UPDATE profile_state SET schema_version = 4",
       "invalid profile store: profile state version 4 disagrees with schema version 3"},
      {"DROP TRIGGER profile_state_cannot_be_deleted; DELETE FROM profile_state; " + restore_delete_guard,
       "invalid profile store: missing profile_state singleton"},
      {"PRAGMA ignore_check_constraints = ON; UPDATE profile_state SET profile_epoch = 3000000000",
       "failed to read profile state: column 2 (profile_epoch) value 3000000000 is out of range for a 32-bit integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    remove_profile_store_files(path);
    ASSERT_TRUE(create_profile_store(path, test_seed()));
    run_sql(path, c.edit);
    EXPECT_EQ(open_failure(), c.failure);
  }

  // quick_check already refuses a row that breaks its CHECKs; the state read parses anyway.
  remove_profile_store_files(path);
  ASSERT_TRUE(create_profile_store(path, test_seed()));
  sqlite::Database db = testing::raw_connection(path);
  run_sql(db, "PRAGMA ignore_check_constraints = ON; DROP TRIGGER profile_generation_is_immutable;"
              " UPDATE profile_state SET store_generation = 'not-a-uuid'");
  EXPECT_EQ(load_profile_state(db).error().message(),
            "invalid profile store: malformed profile store generation: invalid character: found `n` at 1");
  // The generation is still malformed here, but the message is about the profile ID, so the ID is
  // parsed first.
  run_sql(db, "DROP TRIGGER profile_id_is_immutable; UPDATE profile_state SET profile_id = '{1234}'");
  EXPECT_EQ(load_profile_state(db).error().message(),
            "invalid profile store: malformed profile ID: invalid character: found `{` at 1");
}

TEST_F(ProfileDatabase, RefusesForeignKeyViolations) {
  // Names a folder that has no row in folders. It is the first row of an empty table, so the
  // message reports row 1.
  const std::string orphan_location =
      std::string("INSERT INTO folder_locations VALUES ('") + testing::kLocationA + "', '" + testing::kFolderA +
      "', '/x', '/x', NULL, NULL, 'current', 'available', 1, 1)";
  ASSERT_TRUE(create_profile_store(path, test_seed()));
  run_sql(path, orphan_location);  // the raw connection does not enforce foreign keys
  EXPECT_EQ(open_failure(), "invalid profile store: foreign-key violation in folder_locations row 1");

  // A table WITHOUT ROWID has no row id to name; the check itself reports the failure.
  remove_profile_store_files(path);
  ASSERT_TRUE(create_profile_store(path, test_seed()));
  run_sql(path, std::string("INSERT INTO folder_operation_folders VALUES ('") + testing::kOperation + "', '" +
                    testing::kFolderA + "')");
  std::string failure = open_failure();
  EXPECT_EQ(failure.rfind("failed to check profile foreign keys: ", 0), 0u) << failure;

  auto db = std::move(create_profile_store(home.path() / "other.db", test_seed()).value());
  // Enforcement is a setting of the connection and is not stored in the file, so a sound file can
  // still be refused because of how it was opened.
  ASSERT_TRUE(db.set_foreign_keys(false));
  EXPECT_EQ(verify_profile_store(db).error().message(), "invalid profile store: foreign-key enforcement is disabled");
}

TEST_F(ProfileDatabase, GuardTriggersAndTableRulesAbortWithTheirMessages) {
  auto created = create_profile_store(path, test_seed());
  ASSERT_TRUE(created);
  sqlite::Database& db = *created;
  const std::string a = testing::kFolderA;
  // Gives the bindings in the cases below a folder to refer to, as this connection enforces
  // foreign keys.
  run_sql(db, "INSERT INTO folders VALUES ('" + a + "', 'active', 0, 1, 0, 0)");
  // Raises both counters so that there is room to lower them. Epoch 2 is below 3 but still passes
  // the profile_epoch > 0 CHECK, so the trigger is what stops it.
  run_sql(db, "UPDATE profile_state SET commit_revision = 5, profile_epoch = 3");

  struct Case {
    std::string sql;
    std::string message;
  };
  // In the cases with several statements, the earlier ones set up a valid state and the last one
  // breaks the rule. Between them they add a presentation under structured authority, switch the
  // authority while a presentation exists, and update a presentation whose binding was deleted.
  const Case cases[] = {
      {"DELETE FROM profile_state", "profile_state cannot be deleted"},
      {"UPDATE profile_state SET commit_revision = 4", "profile commit revision cannot decrease"},
      {"UPDATE profile_state SET profile_epoch = 2", "profile epoch cannot decrease"},
      {"UPDATE profile_state SET schema_version = 2", "profile schema version cannot decrease"},
      {"UPDATE profile_state SET profile_id = '11111111-1111-4111-8111-111111111111'", "profile ID is immutable"},
      {"UPDATE profile_state SET store_generation = '11111111-1111-4111-8111-111111111111'",
       "profile store generation is immutable"},
      {"INSERT INTO folder_bindings VALUES ('" + a + "', 'structured-local', 'workspaces/a', 'g', NULL);"
       " INSERT INTO folder_presentations VALUES ('" + a + "', 1, 1, '{}', 0)",
       "profile presentation requires profile-configured authority"},
      {"INSERT INTO folder_bindings VALUES ('" + a + "', 'profile-configured', NULL, NULL, NULL);"
       " INSERT INTO folder_presentations VALUES ('" + a + "', 1, 1, '{}', 0);"
       " UPDATE folder_bindings SET authority_kind = 'structured-portable', bundle_locator = 'b',"
       " bundle_generation = 'g'",
       "structured authority cannot retain profile presentation"},
      {"INSERT INTO folder_bindings VALUES ('" + a + "', 'profile-configured', NULL, NULL, NULL);"
       " INSERT INTO folder_presentations VALUES ('" + a + "', 1, 1, '{}', 0);"
       " DELETE FROM folder_bindings; UPDATE folder_presentations SET presentation_revision = 2",
       "profile presentation requires profile-configured authority"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // An abort undoes the failing statement but not those before it in the same case. Rolling back
    // to the savepoint removes them, and releasing it ends the savepoint, which a rollback alone
    // would leave open.
    run_sql(db, "SAVEPOINT attempt");
    auto outcome = db.execute(c.sql);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, c.message);
    run_sql(db, "ROLLBACK TO attempt; RELEASE attempt");
  }

  // Several rows miss a rule by one detail: an ID in capitals, one a character short, one with a
  // zero in place of its first dash, valid JSON that is an array, and 65536, one past the 16-bit
  // maximum. The last sets the retention floor to 6 while the commit revision is 5.
  const std::string bad_rows[] = {
      "INSERT INTO folder_bindings VALUES ('" + a + "', 'structured-local', '', 'g', NULL)",
      "INSERT INTO folder_bindings VALUES ('" + a + "', 'profile-configured', NULL, 'g', NULL)",
      "INSERT INTO folders VALUES ('AAAAAAAA-0000-4000-8000-000000000009', 'active', 0, 1, 0, 0)",
      "INSERT INTO folders VALUES ('aaaaaaaa-0000-4000-8000-00000000000', 'active', 0, 1, 0, 0)",
      "INSERT INTO folders VALUES ('aaaaaaaa00000-4000-8000-000000000009', 'active', 0, 1, 0, 0)",
      "INSERT INTO folder_operations VALUES ('" + std::string(testing::kOperation) +
          "', 'k', 'p', '[1]', NULL, NULL, 0, 0)",
      "INSERT INTO folder_operations VALUES ('" + std::string(testing::kOperation) +
          "', 'k', 'p', 'not json', NULL, NULL, 0, 0)",
      "INSERT INTO network_bookmarks VALUES ('n', 'h', 's', 65536, 'l', 'smb://h/s', 0, 0)",
      "UPDATE profile_state SET outbox_retention_floor = 6",
  };
  for (const std::string& sql : bad_rows) {
    auto outcome = db.execute(sql);
    ASSERT_FALSE(outcome) << sql;
    // The extended result code tells a failed CHECK from other constraint errors, such as a
    // foreign key or a trigger abort.
    EXPECT_EQ(outcome.error().code, SQLITE_CONSTRAINT_CHECK) << sql << ": " << outcome.error().message;
  }
}

TEST_F(ProfileDatabase, SetsTheJournalModeOnlyWhenItIsNotWalAlready) {
  for (const char* mode : {"delete", "wal"}) {
    SCOPED_TRACE(mode);
    remove_profile_store_files(path);
    fs::create_directories(path.parent_path());
    // WAL mode is stored in the database file, so the connection opened next already finds it in
    // the second case.
    run_sql(path, std::string("PRAGMA journal_mode = ") + mode);
    sqlite::Database db = testing::raw_connection(path);
    std::vector<std::string> statements;
    // SQLite calls this as a statement starts to run and hands back the pointer given last, here
    // the list of statements. The lambda captures nothing, which is what lets it serve as a C
    // callback.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
          static_cast<std::vector<std::string>*>(context)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
          return 0;
        },
        &statements);
    ASSERT_TRUE(configure_profile_connection(db));
    EXPECT_EQ(db.journal_mode().value(), "wal");
    bool set_again = std::find(statements.begin(), statements.end(), "PRAGMA journal_mode = WAL") != statements.end();
    EXPECT_EQ(set_again, std::string(mode) != "wal");
  }
}

}  // namespace
}  // namespace quorex::folder_store
