/*
 * Plants foreign write-ahead, shared-memory and journal files beside three store paths that have
 * no main file yet, then bootstraps a profile there. SQLite pairs such side files with a database
 * by name, so the bootstrap has to keep them out of the new stores. Afterwards the stores must
 * open, lack the planted table and have no journal beside them.
 */
#include "lib/profile_bootstrap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/sqlite/database.h"
#include "support/temp_dir.h"

namespace quorex::lib {
namespace {

namespace fs = std::filesystem;

// The write-ahead log and shared-memory file of an unrelated database whose main file is
// gone, holding an uncheckpointed table "intruder".
void leave_stale_log(const fs::path& scratch, const fs::path& beside) {
  const fs::path db_path = scratch / "deleted.db";
  {
    auto db = sqlite::Database::open(db_path, {.create = true});
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->set_journal_mode("WAL"));
    ASSERT_TRUE(db->execute("PRAGMA wal_autocheckpoint=0; CREATE TABLE intruder (x); INSERT INTO intruder VALUES (1);"));
    // The copies are taken while the connection is open: when the last one closes, SQLite normally
    // moves the log into the main file and deletes both side files.
    fs::copy_file(db_path.native() + "-wal", beside.native() + "-wal");
    fs::copy_file(db_path.native() + "-shm", beside.native() + "-shm");
  }
  fs::copy_file(beside.native() + "-wal", beside.native() + "-journal");
}

TEST(ProfileBootstrap, NewStoresIgnoreLogsLeftByADeletedDatabase) {
  testing::TempDir dir;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "data");
  fs::create_directories(dir.path() / "scratch");
  const auto stores = {home / "data" / "profile.db", home / "data" / "app.db", home / "data" / "plugins.db"};
  for (const fs::path& store : stores) {
    // With the deleted.db of the previous pass still in place, CREATE TABLE intruder would fail.
    fs::remove_all(dir.path() / "scratch");
    fs::create_directories(dir.path() / "scratch");
    leave_stale_log(dir.path() / "scratch", store);
  }

  auto made = bootstrap_profile(home, dir.path() / "cache");
  ASSERT_TRUE(made) << made.error();

  for (const fs::path& store : stores) {
    auto db = sqlite::Database::open(store, {.read_only = true});
    ASSERT_TRUE(db) << store;
    auto tables = db->query_rows<std::string>("SELECT name FROM sqlite_master WHERE name = 'intruder'");
    ASSERT_TRUE(tables) << store;
    EXPECT_TRUE(tables->empty()) << store;
    EXPECT_FALSE(fs::exists(store.native() + "-journal")) << store;
  }
}

}  // namespace
}  // namespace quorex::lib
