#include "folder_store/workspace_access/connection_configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;

class ConnectionConfiguration : public ::testing::Test {
 protected:
  // Must stay above file, whose initializer calls dir.path(); members are initialized in the order
  // they are declared.
  testing::TempDir dir;
  fs::path file = dir.path() / "metadata.db";

  void SetUp() override {
    auto made = sqlite::Database::open(file, {.create = true});
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->execute("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
  }

  // Uses a connection of its own, so it sees what the file records. A failed open or query gives
  // "?", which matches no expected mode.
  std::string mode_on_disk() {
    auto db = sqlite::Database::open(file, {.read_only = true});
    return db ? db->journal_mode().value_or("?") : "?";
  }
};

TEST_F(ConnectionConfiguration, TheJournalModeFollowsTheChoiceAndLasts) {
  struct Case {
    JournalModeChoice choice;
    std::string expected;
  };
  // The order matters: each case starts from the mode the one before it left, so Unchanged expects
  // "wal" after Wal and "delete" after Delete.
  const Case cases[] = {
      {JournalModeChoice::Wal, "wal"},
      {JournalModeChoice::Wal, "wal"},  // already in WAL: nothing to change
      {JournalModeChoice::Unchanged, "wal"},
      {JournalModeChoice::Delete, "delete"},
      {JournalModeChoice::Unchanged, "delete"},
  };
  for (const Case& c : cases) {
    {
      auto db = open_configured_sqlite_connection(file, c.choice);
      ASSERT_TRUE(db) << db.error();
      EXPECT_EQ(db->journal_mode().value_or("?"), c.expected);
    }
    EXPECT_EQ(mode_on_disk(), c.expected);
  }
}

TEST_F(ConnectionConfiguration, EveryConnectionHasForeignKeysTheTimeoutAndTheBundleHardening) {
  auto db = open_configured_sqlite_connection(file, JournalModeChoice::Delete);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(db->pragma_integer("foreign_keys").value_or(-1), 1);
  EXPECT_EQ(db->pragma_integer("busy_timeout").value_or(-1), 5000);
  EXPECT_EQ(db->pragma_integer("cell_size_check").value_or(-1), 1);
  // Where this returns false, nothing is asserted about trusted_schema.
  if (sqlite::json_functions_allowed_in_untrusted_schema()) {
    EXPECT_EQ(db->pragma_integer("trusted_schema").value_or(-1), 0);
  }
  // Defensive mode refuses writes to the schema table even with writable_schema on.
  ASSERT_TRUE(db->execute("PRAGMA writable_schema = ON"));
  EXPECT_FALSE(db->execute("UPDATE sqlite_schema SET sql = 'x' WHERE name = 't'"));
}

TEST_F(ConnectionConfiguration, AMissingDatabaseIsAnErrorAndIsNotCreated) {
  const fs::path gone = dir.path() / "gone" / "metadata.db";
  // With the parent folder in place, only the refusal to create a database can make the open fail.
  fs::create_directories(gone.parent_path());
  for (JournalModeChoice choice : {JournalModeChoice::Wal, JournalModeChoice::Delete, JournalModeChoice::Unchanged}) {
    auto db = open_configured_sqlite_connection(gone, choice);
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().starts_with("Failed to open database: ")) << db.error();
    EXPECT_FALSE(fs::exists(gone));
  }
  EXPECT_TRUE(fs::is_empty(gone.parent_path()));
}

TEST_F(ConnectionConfiguration, ARefusedJournalModeNamesTheTargetInUpperCase) {
  // A second connection in the middle of a read keeps the database from leaving WAL.
  ASSERT_TRUE(open_configured_sqlite_connection(file, JournalModeChoice::Wal));
  auto reader = sqlite::Database::open(file, {});
  ASSERT_TRUE(reader);
  // BEGIN alone is deferred and takes no lock; the SELECT starts the read.
  ASSERT_TRUE(reader->execute("BEGIN; SELECT * FROM t;"));
  auto db = open_configured_sqlite_connection(file, JournalModeChoice::Delete);
  ASSERT_FALSE(db);
  EXPECT_TRUE(db.error().starts_with("Failed to configure SQLite journal mode DELETE: ")) << db.error();
  EXPECT_EQ(mode_on_disk(), "wal");
}

}  // namespace
}  // namespace quorex::folder_store
