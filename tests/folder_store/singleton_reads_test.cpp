/*
 * Tests the small readers of the one-row tables, each of which returns either a value or a typed
 * error. The fixture gives every test in it a fresh metadata.db with just the two tables the
 * bundle readers need; the test inserts rows as plain SQL and reads them back over the same
 * connection. The readers hand back what is stored without parsing it, so malformed ids are fine
 * here. The failure test tells apart a missing row, a value of the wrong type and a missing table.
 * The profile reader is run against a store made by create_profile_store instead.
 */
#include "folder_store/singleton_reads.h"

#include <gtest/gtest.h>

#include "folder_store/profile_database.h"
#include "folder_store/profile_fixture.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

using testing::run_sql;

// The two singleton tables of a bundle's metadata.db, reduced to the columns read here.
constexpr const char* kBundleTables =
    "CREATE TABLE workspace_state (singleton INTEGER PRIMARY KEY, folder_id TEXT, store_generation TEXT,"
    " schema_version INTEGER, commit_revision INTEGER, outbox_retention_floor INTEGER);"
    "CREATE TABLE presentation_coordination (singleton INTEGER PRIMARY KEY, observed_hash TEXT,"
    " presentation_revision INTEGER, pending_operation_id TEXT);";

class SingletonReads : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = testing::raw_connection(dir.path() / "metadata.db");
    run_sql(bundle, kBundleTables);
  }
  // Declared before the connection: members are destroyed in reverse order, so the database is
  // closed before its directory object goes.
  testing::TempDir dir;
  sqlite::Database bundle;
};

TEST_F(SingletonReads, ReturnTheStoredValuesUnparsed) {
  // The second workspace_state row is a decoy: a reader that took whichever row came first, or
  // didn't filter on singleton = 1, could return 'other'.
  run_sql(bundle,
          "INSERT INTO workspace_state VALUES (1, 'Folder-Not-A-UUID', 'gen', 4, 9, 2);"
          "INSERT INTO workspace_state VALUES (2, 'other', 'other', 1, 1, 1);"
          "INSERT INTO presentation_coordination VALUES (1, 'hash', 12, 'op')");
  auto row = read_workspace_state_row(bundle);
  ASSERT_TRUE(row) << row.error().message;
  EXPECT_EQ(row->folder_id, "Folder-Not-A-UUID");
  EXPECT_EQ(row->store_generation, "gen");
  EXPECT_EQ(row->schema_version, 4);
  EXPECT_EQ(row->commit_revision, 9);
  EXPECT_EQ(row->outbox_retention_floor, 2);

  auto identity = read_workspace_state_identity(bundle).value();
  // std::tie compares by reference and in order, so the first differing field fails the whole
  // comparison.
  EXPECT_EQ(std::tie(identity.folder_id, identity.store_generation, identity.commit_revision),
            std::make_tuple("Folder-Not-A-UUID", "gen", 9));
  auto commit = read_workspace_commit_state(bundle).value();
  EXPECT_EQ(std::tie(commit.folder_id, commit.commit_revision), std::make_tuple("Folder-Not-A-UUID", 9));
  auto coordination = read_presentation_coordination_row(bundle).value();
  EXPECT_EQ(coordination.observed_hash, "hash");
  EXPECT_EQ(coordination.presentation_revision, 12);
  EXPECT_EQ(coordination.pending_operation_id, "op");
}

TEST_F(SingletonReads, AbsentCoordinationValuesStayAbsent) {
  run_sql(bundle, "INSERT INTO presentation_coordination VALUES (1, NULL, 3, NULL)");
  auto coordination = read_presentation_coordination_row(bundle);
  ASSERT_TRUE(coordination) << coordination.error().message;
  EXPECT_FALSE(coordination->observed_hash);
  EXPECT_EQ(coordination->presentation_revision, 3);
  EXPECT_FALSE(coordination->pending_operation_id);
}

TEST_F(SingletonReads, AMissingRowIsTheNoRowsErrorAndAWrongColumnIsNot) {
  // A row other than the singleton does not count.
  run_sql(bundle, "INSERT INTO workspace_state VALUES (2, 'f', 'g', 1, 1, 1)");
  EXPECT_TRUE(read_workspace_state_row(bundle).error().is_no_rows());
  EXPECT_TRUE(read_workspace_state_identity(bundle).error().is_no_rows());
  EXPECT_TRUE(read_workspace_commit_state(bundle).error().is_no_rows());
  EXPECT_TRUE(read_presentation_coordination_row(bundle).error().is_no_rows());

  // SQLite can't turn 'three' into an integer, so this non-STRICT column keeps it as text. The row
  // is found, and the failure comes from converting its value.
  run_sql(bundle, "INSERT INTO workspace_state VALUES (1, 'f', 'g', 'three', 1, 1)");
  auto wrong = read_workspace_state_row(bundle);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, sqlite::ErrorKind::Conversion);
  // The same row still serves a reader whose result has no schema_version, so one bad column
  // doesn't spoil the narrower reads.
  EXPECT_EQ(read_workspace_commit_state(bundle).value().folder_id, "f");

  // A new file has no tables, so SQLite itself refuses the query. That is an Engine error carrying
  // SQLite's own message, not the no-rows error.
  sqlite::Database empty = testing::raw_connection(dir.path() / "empty.db");
  auto no_table = read_profile_identity(empty);
  ASSERT_FALSE(no_table);
  EXPECT_EQ(no_table.error().kind, sqlite::ErrorKind::Engine);
  EXPECT_EQ(no_table.error().message, "no such table: profile_state");
}

TEST(ProfileIdentityRead, GivesTheProfileIdAndGeneration) {
  testing::TempDir home;
  auto db = create_profile_store(profile_database_path(home.path()), testing::test_seed());
  ASSERT_TRUE(db);
  ProfileState state = load_profile_state(*db).value();
  auto identity = read_profile_identity(*db);
  ASSERT_TRUE(identity) << identity.error().message;
  EXPECT_EQ(identity->profile_id, testing::kProfileId);
  // The generation is compared with what load_profile_state gives for the same store, so both
  // readers must agree on its text form.
  EXPECT_EQ(identity->store_generation, state.store_generation.to_string());
}

}  // namespace
}  // namespace quorex::folder_store
