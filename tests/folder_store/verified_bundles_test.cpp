#include "folder_store/verified_bundles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/sqlite/database.h"
#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

TEST(BundleStamp, ReadingItLeavesTheLogOfALiveConnectionInPlace) {
  testing::TempDir dir;
  const fs::path database = dir.path() / "metadata.db";
  auto live = sqlite::Database::open(database, {.create = true, .threading = sqlite::Threading::MultiThread}).value();
  ASSERT_TRUE(live.set_journal_mode("wal"));
  ASSERT_TRUE(live.execute("CREATE TABLE workspace_state (singleton INTEGER PRIMARY KEY, store_generation TEXT,"
                           " commit_revision INTEGER);"
                           "INSERT INTO workspace_state VALUES (1, 'g', 1);"));

  auto stamp = read_bundle_stamp(dir.path());
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->commit_revision, 1);
  EXPECT_EQ(stamp->header.substr(0, 16), std::string("SQLite format 3\0", 16));
  // Another program that opens and closes the bundle beside the live connection must not take
  // itself for the last one, checkpoint and delete the log the live connection still writes.
  ASSERT_EQ(std::system(("sqlite3 '" + database.string() + "' 'SELECT count(*) FROM workspace_state' > /dev/null").c_str()), 0);
  ASSERT_TRUE(live.execute("UPDATE workspace_state SET commit_revision = 2"));
  EXPECT_TRUE(fs::exists(fs::path(database.native() + "-wal")));
  { auto dropped = std::move(live); }

  auto reopened = sqlite::Database::open(database, {.read_only = true}).value();
  auto [revision] = reopened.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state").value();
  EXPECT_EQ(revision, 2);
}


// A commit that holds the file while the stamp is read is waited for: a stamp read as missing
// would take the bundle for changed and have every page of it checked again.
TEST(BundleStamp, ACommitHoldingTheFileIsWaitedFor) {
  testing::TempDir dir;
  const fs::path database = dir.path() / "metadata.db";
  auto writer = sqlite::Database::open(database, {.create = true, .threading = sqlite::Threading::MultiThread}).value();
  ASSERT_TRUE(writer.execute("CREATE TABLE workspace_state (singleton INTEGER PRIMARY KEY, store_generation TEXT,"
                             " commit_revision INTEGER);"
                             "INSERT INTO workspace_state VALUES (1, 'g', 1);"));
  ASSERT_TRUE(writer.execute("BEGIN EXCLUSIVE; UPDATE workspace_state SET commit_revision = 2"));
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(writer.execute("COMMIT"));
  });
  auto stamp = read_bundle_stamp(dir.path());
  commit.join();
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->commit_revision, 2);
}

// Reading the stamp of a bundle no connection holds creates and removes its log, which moves the
// folder's times: the stamp must not see its own read, or no cached check would ever hold.
TEST(BundleStamp, AnUnchangedBundleWithoutALiveConnectionKeepsItsStamp) {
  testing::TempDir dir;
  const fs::path database = dir.path() / "metadata.db";
  {
    auto db = sqlite::Database::open(database, {.create = true, .threading = sqlite::Threading::MultiThread}).value();
    ASSERT_TRUE(db.set_journal_mode("wal"));
    ASSERT_TRUE(db.execute("CREATE TABLE workspace_state (singleton INTEGER PRIMARY KEY, store_generation TEXT,"
                           " commit_revision INTEGER);"
                           "INSERT INTO workspace_state VALUES (1, 'g', 1);"));
  }
  auto first = read_bundle_stamp(dir.path());
  auto second = read_bundle_stamp(dir.path());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->root, second->root);
  EXPECT_EQ(first->database, second->database);
  EXPECT_EQ(first->wal, second->wal);
  EXPECT_EQ(first->header, second->header);
  EXPECT_TRUE(*first == *second);

  // A change still shows: a commit, and a rollback journal left beside the database.
  {
    auto db = sqlite::Database::open(database, {.threading = sqlite::Threading::MultiThread}).value();
    ASSERT_TRUE(db.execute("UPDATE workspace_state SET commit_revision = 2"));
  }
  auto committed = read_bundle_stamp(dir.path());
  ASSERT_TRUE(committed);
  EXPECT_FALSE(*committed == *second);
  { std::ofstream(database.native() + "-journal") << "journal"; }
  auto journalled = read_bundle_stamp(dir.path());
  EXPECT_TRUE(!journalled || !(*journalled == *committed));
}

}  // namespace
}  // namespace quorex::folder_store
