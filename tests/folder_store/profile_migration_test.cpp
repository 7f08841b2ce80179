/*
 * Runs a hand-written version-2 profile through open_profile_store and checks what becomes of it.
 * The fixture writes the file and snapshots its rows through a raw connection before each test.
 * The tests then cover a migration that succeeds, a verification that refuses to migrate, and a
 * migration that fails halfway and must leave the snapshot intact.
 */
#include <gtest/gtest.h>

#include "folder_store/profile_database.h"
#include "folder_store/profile_fixture.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::run_sql;

using Rows = std::vector<std::tuple<std::string, std::string>>;

// Every row of the tables the migration must keep, as (table, row text).
Rows kept_rows(sqlite::Database& db) {
  // Each row is flattened to one text, so tables of different shapes fit one result. Joining NULL
  // with || gives NULL, hence the coalesce: folder B's binding ends in '-'. UNION ALL promises no
  // order, so the sort is what makes two snapshots comparable. The state row leaves out
  // schema_version, which the migration changes.
  auto rows = db.query_rows<std::string, std::string>(
      "SELECT 'folder', folder_id || ' ' || lifecycle || ' ' || entity_revision || ' ' || created_at_unix_ms"
      "   || ' ' || updated_at_unix_ms FROM folders"
      " UNION ALL SELECT 'location', location_id || ' ' || folder_id || ' ' || normalized_path || ' '"
      "   || location_state || ' ' || availability FROM folder_locations"
      " UNION ALL SELECT 'binding', folder_id || ' ' || authority_kind || ' '"
      "   || coalesce(transition_operation_id, '-') FROM folder_bindings"
      " UNION ALL SELECT 'presentation', folder_id || ' ' || presentation_json FROM folder_presentations"
      " UNION ALL SELECT 'operation', operation_id || ' ' || kind FROM folder_operations"
      " UNION ALL SELECT 'operation folder', operation_id || ' ' || folder_id FROM folder_operation_folders"
      " UNION ALL SELECT 'slot', slot FROM global_property_slots"
      " UNION ALL SELECT 'state', profile_id || ' ' || commit_revision FROM profile_state"
      " ORDER BY 1, 2");
  if (!rows) ADD_FAILURE() << rows.error().message;
  return rows.value_or(Rows{});
}

class ProfileMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    // SQLite creates a missing file but not a missing directory.
    fs::create_directories(path.parent_path());
    testing::write_v2_profile(path);
    sqlite::Database v2 = testing::raw_connection(path);
    before = kept_rows(v2);
    // Two folders, two locations, two bindings and one row from each of the five other tables make
    // 11. Without this check, two empty snapshots would compare equal.
    ASSERT_EQ(before.size(), 11u);
  }

  // Must stay declared before path, whose initialiser calls home.path().
  testing::TempDir home;
  fs::path path = profile_database_path(home.path());
  Rows before;
};

TEST_F(ProfileMigration, AVersionTwoStoreOpensAsAVerifiedVersionThreeStoreWithAllItsRows) {
  {
    auto opened = open_profile_store(path);
    ASSERT_TRUE(opened) << opened.error().message();
    sqlite::Database& db = *opened;
    EXPECT_EQ(kept_rows(db), before);
    auto hidden = db.query_rows<std::int64_t>("SELECT developer_hidden FROM folders");
    // Both old folders take the new column's default of 0.
    EXPECT_EQ(*hidden, (std::vector<std::tuple<std::int64_t>>{{0}, {0}}));
    EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT count(*) FROM network_bookmarks").value()), 0);
    EXPECT_EQ(db.user_version().value(), 3);
    EXPECT_TRUE(db.foreign_keys().value());
    ProfileState state = load_profile_state(db).value();
    EXPECT_EQ(state.schema_version, 3);
    // Still the 5 written by the fixture: migrating does not count as a commit.
    EXPECT_EQ(state.commit_revision, 5);

    // Indistinguishable from a new store: the same schema text, object for object.
    auto fresh = create_profile_store(home.path() / "fresh.db", testing::test_seed());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(list_profile_schema_objects(db).value(), list_profile_schema_objects(*fresh).value());

    // Foreign keys enforce again: the migrated folders still own their locations.
    EXPECT_FALSE(db.run("DELETE FROM folders WHERE folder_id = ?1", testing::kFolderA));
    // The operation link is what blocks the delete, so it goes first. Folder A's location then
    // goes with its folder, taking the count from 2 to 1.
    run_sql(db, std::string("DELETE FROM folder_operation_folders; DELETE FROM folders WHERE folder_id = '") +
                    testing::kFolderA + "'");
    EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT count(*) FROM folder_locations").value()), 1);
  }
  // The first connection closed with the block above, so this opens the migrated file afresh.
  auto again = open_profile_store(path);
  ASSERT_TRUE(again) << again.error().message();
}

TEST_F(ProfileMigration, VerificationAloneAsksForTheMigration) {
  sqlite::Database db = testing::raw_connection(path);
  run_sql(db, "PRAGMA foreign_keys = ON");
  EXPECT_EQ(verify_profile_store(db).error().message(),
            "invalid profile store: profile schema version 2 requires read-write migration");
}

TEST_F(ProfileMigration, AFailedMigrationLeavesTheVersionTwoFileAsItWas) {
  // Takes the name of a table that the migration creates, so its own CREATE TABLE fails.
  run_sql(path, "CREATE TABLE network_bookmarks (id TEXT)");
  auto opened = open_profile_store(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), "failed to apply profile schema v3 migrate: table network_bookmarks already exists");

  sqlite::Database db = testing::raw_connection(path);
  EXPECT_EQ(db.user_version().value(), 2);
  EXPECT_EQ(kept_rows(db), before);
  auto columns = db.query_rows<std::string>("SELECT name FROM pragma_table_info('folders')");
  // Five columns means that developer_hidden is not there, so the folders table kept its old
  // shape.
  EXPECT_EQ(columns->size(), 5u);
  EXPECT_EQ(std::get<0>(db.query_row<std::int64_t>("SELECT schema_version FROM profile_state").value()), 2);
}

}  // namespace
}  // namespace quorex::folder_store
