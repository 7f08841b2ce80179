/*
 * Damages bundles in known ways and expects the checks to name each damage exactly. The identity
 * check takes a path and judges the root, the database file and its application id; the integrity
 * check takes an open, configured connection and goes on to the schema, the singleton rows and the
 * presentation records. Damage is done over plain connections that are closed again before the
 * check begins. Further tests cover waiting for a busy file, the connection settings and the
 * memory that the page checks leave in use.
 */
#include "folder_store/structured/bundle_verification.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "folder_store/structured/bundle_fixture.h"
#include "folder_store/structured/bundle_page_checks.h"

namespace quorex::folder_store::structured {
namespace {

namespace fs = std::filesystem;
using testing::BundleTest;
using testing::error_kind;
using testing::error_text;
using testing::exec_sql;

// The schema's statements, split at the blank lines between them.
std::vector<std::string> schema_statements() {
  std::string text(bundle_schema_sql());
  std::vector<std::string> out;
  std::size_t start = 0;
  // The separator is five characters long: at + 1 keeps the semicolon, and at + 5 starts after the
  // blank line. For "A;\r\n\r\nB;\r\n" the semicolon is at 1, giving "A;" and start 6; the last
  // piece is then 10 - 2 - 6 = 2 characters, "B;". A semicolon inside a trigger body followed by a
  // single line end doesn't split it.
  for (std::size_t at; (at = text.find(";\r\n\r\n", start)) != std::string::npos; start = at + 5) {
    out.push_back(text.substr(start, at + 1 - start));
  }
  out.push_back(text.substr(start, text.size() - 2 - start));  // the last one, without its line end
  return out;
}

// Changes the first match only. Text that isn't found fails the test, so a case can't go on with
// an unaltered schema after the wording has changed.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(BundleTest, NewBundleVerifiesAndReportsItsIdentity) {
  ASSERT_TRUE(check_structured_folder_identity(root));
  sqlite::Database db = open_bundle();
  auto report = check_structured_folder_integrity(db);
  ASSERT_TRUE(report) << error_text(report.error());
  EXPECT_EQ(report->folder_id.to_string(), testing::kBundleFolderId);
  EXPECT_EQ(report->store_generation.to_string(), testing::kBundleGeneration);
  EXPECT_EQ(report->commit_revision, 0);
  EXPECT_EQ(report->outbox_retention_floor, 0);
  EXPECT_EQ(report->schema_version, 1u);
}

// A writer holding the file for a moment is waited for: neither the identity check nor a new
// connection's settings take it for an incompatible bundle.
TEST_F(BundleTest, ChecksWaitForAWriterThatBrieflyHoldsTheFile) {
  // Runs `check` while another connection holds the file, letting go after 300 ms.
  const auto while_held = [&](const std::function<void()>& check) {
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &holder), SQLITE_OK);
    // Under exclusive locking mode the lock outlasts COMMIT, so it is the close in the thread
    // below that frees the file.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::thread release([holder] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
    });
    check();
    // The thread must be joined before this lambda returns, because destroying a joinable thread
    // ends the program. An ASSERT inside check returns from that inner lambda alone, so the join
    // is still reached.
    release.join();
  };
  while_held([&] {
    auto identity = check_structured_folder_identity(root);
    EXPECT_TRUE(identity) << error_text(identity.error());
  });
  while_held([&] {
    // Opening succeeds while the file is held; it is the settings that have to wait for the lock.
    auto db = sqlite::Database::open(database, {.threading = sqlite::Threading::MultiThread});
    ASSERT_TRUE(db);
    auto configured = configure_structured_connection(*db);
    EXPECT_TRUE(configured) << error_text(configured.error());
  });
}

TEST_F(BundleTest, SameObjectsCreatedInAnotherOrderStillVerify) {
  // Tables have to come before the indexes and triggers built on them, but their own order is
  // free: SQLite doesn't look up a foreign key's target when it creates a table.
  std::vector<std::string> tables, others, indexes;
  for (std::string& statement : schema_statements()) {
    (statement.starts_with("CREATE TABLE") ? tables : statement.starts_with("CREATE INDEX") || statement.starts_with("CREATE UNIQUE") ? indexes : others).push_back(statement);
  }
  // Joining with one line end drops the blank lines between statements. SQLite stores each
  // statement's own text, so this spacing isn't part of what is compared.
  std::string reordered;
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) reordered += *it + "\r\n";
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) reordered += *it + "\r\n";
  for (const std::string& trigger : others) reordered += trigger + "\r\n";
  // The old file has to go first, or the schema would run into tables that already exist.
  fs::remove(database);
  testing::write_bundle_database(database, reordered);
  sqlite::Database db = open_bundle();
  auto report = check_structured_folder_integrity(db);
  EXPECT_TRUE(report) << error_text(report.error());
}

// One way to damage a new bundle and the exact error expected for it. The tamper function gets
// both paths, since some cases add files beside the database and others change the database
// itself.
struct TamperCase {
  const char* name;
  std::function<void(const fs::path& root, const fs::path& database)> tamper;
  bool identity_check;  // false: the integrity check on a configured connection
  const char* kind;
  std::string text;  // the error as the Folder Store displays it
};

// The connection closes on return, so the damage is on disk and the file is free when the check
// opens it.
void raw(const fs::path& database, std::string_view sql) {
  sqlite::Database db = testing::raw_bundle_connection(database);
  exec_sql(db, sql);
}

// Shared by the operation, its checkpoint and the pending id, so the rows refer to one another.
constexpr const char* kOperation = "cccccccc-2222-4000-8000-000000000003";

// `terminal` is pasted as SQL, so text needs its own quotes: "'finalized'" for a finished
// operation, "NULL" for an unfinished one.
std::string operation_insert(const char* kind, const char* terminal) {
  return std::string("INSERT INTO workspace_operations (operation_id, kind, phase, payload_json, terminal_state,"
                     " created_at_unix_ms, updated_at_unix_ms) VALUES ('") +
         kOperation + "', '" + kind + "', 'staged', '{}', " + terminal + ", 0, 0)";
}

// Must run after an insert of a presentation-write operation with the same id; a trigger refuses a
// checkpoint for another kind.
std::string checkpoint_insert() {
  return std::string("INSERT INTO presentation_write_checkpoints (operation_id, target_hash,"
                     " target_presentation_revision, staged_file_name) VALUES ('") +
         kOperation + "', 'blake3:aa', 1, '.presentation.json.quorex-write-x.tmp')";
}

TEST_F(BundleTest, TamperedBundlesFailWithTheirExactKindAndText) {
  const std::string invalid = "invalid profile store: ";
  const std::vector<TamperCase> cases = {
      {"one extra index", [](auto&, auto& db) { raw(db, "CREATE INDEX extra_members ON members (basename)"); }, false,
       "Invalid", invalid + "schema objects differ from the current Structured Folder snapshot"},
      {"trigger differing only in spacing",
       [](auto&, auto& db) {
         // The extra space changes nothing in what the trigger does, so the refusal shows that the
         // stored statement text is compared. The database is rebuilt from the edited schema with
         // its other content as usual.
         fs::remove(db);
         testing::write_bundle_database(
             db, replaced(std::string(bundle_schema_sql()), "SELECT RAISE(ABORT, 'workspace_state cannot be deleted')",
                          "SELECT RAISE(ABORT,  'workspace_state cannot be deleted')"));
       },
       false, "Invalid", invalid + "schema objects differ from the current Structured Folder snapshot"},
      {"user version 2", [](auto&, auto& db) { raw(db, "PRAGMA user_version = 2"); }, false, "Invalid",
       invalid + "Structured Folder schema version 2 is not supported"},
      {"foreign application id at the identity check",
       [](auto&, auto& db) { raw(db, "PRAGMA application_id = -1985229329"); }, true, "Invalid",
       invalid + "metadata.db application ID -1985229329 is incompatible; use in-app recovery"},
      {"foreign application id at the integrity check",
       [](auto&, auto& db) { raw(db, "PRAGMA application_id = -1985229329"); }, false, "Invalid",
       invalid + "unexpected SQLite application ID -1985229329"},
      {"workspace_state row removed with its trigger off",
       [](auto&, auto& file) {
         sqlite::Database db = testing::raw_bundle_connection(file);
         // The trigger's own text is saved before the drop and run again after the delete. The
         // schema then matches once more, so the check gets past the schema comparison and reaches
         // the missing row.
         auto [trigger] = db.query_row<std::string>(
                                "SELECT sql FROM sqlite_master WHERE name = 'workspace_state_cannot_be_deleted'")
                              .value();
         exec_sql(db, "DROP TRIGGER workspace_state_cannot_be_deleted; DELETE FROM workspace_state");
         exec_sql(db, trigger);
       },
       false, "Invalid", invalid + "missing workspace_state singleton"},
      // The column's CHECK forbids it, so SQLite's own check finds it before the singleton read does.
      {"empty observed hash",
       [](auto&, auto& db) {
         raw(db, "PRAGMA ignore_check_constraints = ON; UPDATE presentation_coordination SET observed_hash = ''");
       },
       false, "Invalid", invalid + "SQLite quick_check reported CHECK constraint failed in presentation_coordination"},
      {"presentation-write operation without its checkpoint",
       [](auto&, auto& db) { raw(db, operation_insert("presentation-write", "'finalized'")); }, false, "Invalid",
       invalid + "presentation operations and checkpoints are not paired exactly"},
      {"unfinished presentation write that coordination does not name",
       [](auto&, auto& db) { raw(db, operation_insert("presentation-write", "NULL") + ";" + checkpoint_insert()); },
       false, "Invalid", invalid + "presentation coordination disagrees with its incomplete operation"},
      {"pending id naming a finished presentation write",
       [](auto&, auto& db) {
         // The operation and its checkpoint are properly paired here, so the pairing check passes
         // and the error comes from coordination naming an operation that is already finished.
         raw(db, operation_insert("presentation-write", "'finalized'") + ";" + checkpoint_insert() +
                     ";UPDATE presentation_coordination SET pending_operation_id = '" + kOperation + "'");
       },
       false, "Invalid", invalid + "presentation coordination disagrees with its incomplete operation"},
      {"schema.json file", [](auto& root, auto&) { std::ofstream(root / "schema.json") << "{}"; }, true, "Invalid",
       invalid + "legacy schema.json marks an incompatible bundle; use in-app recovery"},
      {"schema.json directory", [](auto& root, auto&) { fs::create_directory(root / "schema.json"); }, true,
       "Invalid", invalid + "legacy schema.json marks an incompatible bundle; use in-app recovery"},
  };
  for (const TamperCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts over with a new directory, since some cases leave a schema.json behind and the others
    // a damaged database.
    fs::remove_all(root);
    fs::create_directories(root);
    testing::write_bundle_database(database);
    c.tamper(root, database);
    // Begins as a success, so a check that finds nothing wrong is caught by the ASSERT_FALSE
    // below.
    StructuredResult<void> outcome;
    if (c.identity_check) {
      outcome = check_structured_folder_identity(root);
    } else {
      sqlite::Database db = open_bundle();
      auto report = check_structured_folder_integrity(db);
      if (!report) outcome = tl::unexpected(report.error());
    }
    // Fatal, because the next lines read the error; the first case that passes its check therefore
    // ends the whole loop.
    ASSERT_FALSE(outcome);
    EXPECT_EQ(error_kind(outcome.error()), c.kind);
    EXPECT_EQ(error_text(outcome.error()), c.text);
  }
}

TEST_F(BundleTest, IdentityCheckRefusesALinkedRootAndMissingOrNonFileDatabases) {
  // The link leads to a healthy bundle, so the link alone is the reason for the refusal.
  fs::path link = env.root() / "linked";
  fs::create_directory_symlink(root, link);
  auto linked = check_structured_folder_identity(link);
  ASSERT_FALSE(linked);
  EXPECT_EQ(error_text(linked.error()),
            "invalid profile store: Structured Folder bundle root must be a non-symlink directory");

  auto missing_root = check_structured_folder_identity(env.root() / "absent");
  ASSERT_FALSE(missing_root);
  EXPECT_EQ(error_kind(missing_root.error()), "NotFound");
  // The message names the root when the root is absent, and the database file when only that is,
  // as in the next step.
  EXPECT_EQ(error_text(missing_root.error()), "profile store does not exist: " + (env.root() / "absent").string());

  fs::remove(database);
  auto missing = check_structured_folder_identity(root);
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_kind(missing.error()), "NotFound");
  EXPECT_EQ(error_text(missing.error()), "profile store does not exist: " + database.string());

  // A directory called metadata.db is reported just like a missing file.
  fs::create_directory(database);
  auto directory = check_structured_folder_identity(root);
  ASSERT_FALSE(directory);
  EXPECT_EQ(error_kind(directory.error()), "NotFound");
  EXPECT_EQ(error_text(directory.error()), "profile store does not exist: " + database.string());

  fs::path file_root = env.root() / "plain-file";
  std::ofstream(file_root) << "x";
  auto not_directory = check_bundle_root(file_root);
  ASSERT_FALSE(not_directory);
  // A root that exists but isn't a directory is Invalid; NotFound is for a path with nothing
  // there.
  EXPECT_EQ(error_kind(not_directory.error()), "Invalid");
}

// Passing -1 asks SQLite for the current setting without changing it. The starting value of -1
// can't be mistaken for off or on if the call writes nothing.
int db_config_value(sqlite::Database& db, int option) {
  int value = -1;
  sqlite3_db_config(db.handle(), option, -1, &value);
  return value;
}

TEST_F(BundleTest, ConfiguredConnectionIsDefensiveDurableAndKeepsItsJournalMode) {
  {
    // WAL mode is recorded in the database file, so it outlives this connection. open_bundle must
    // then leave it as it finds it.
    sqlite::Database wal = testing::raw_bundle_connection(database);
    ASSERT_TRUE(wal.set_journal_mode("WAL"));
  }
  sqlite::Database db = open_bundle();
  EXPECT_EQ(db.pragma_integer("foreign_keys").value(), 1);
  EXPECT_EQ(db.pragma_integer("synchronous").value(), 2);  // FULL
  EXPECT_EQ(db.pragma_integer("cell_size_check").value(), 1);
  // The expected value depends on the SQLite in use: 0 where its JSON functions may be used under
  // an untrusted schema, otherwise 1.
  EXPECT_EQ(db.pragma_integer("trusted_schema").value(), sqlite::json_functions_allowed_in_untrusted_schema() ? 0 : 1);
  EXPECT_EQ(db_config_value(db, SQLITE_DBCONFIG_DEFENSIVE), 1);
  EXPECT_EQ(db_config_value(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION), 0);
  EXPECT_EQ(db.journal_mode().value(), "wal");
  // Defensive mode ignores writable_schema, so the schema cannot be edited in place.
  exec_sql(db, "PRAGMA writable_schema = ON");
  EXPECT_FALSE(db.execute("UPDATE sqlite_master SET sql = 'x' WHERE name = 'members'"));
}

// The page checks read the whole file; a connection that ran them holds no more of it than a
// cold one, and keeps its own cache size for the reads after.
TEST_F(BundleTest, PageChecksLeaveTheConnectionsCacheEmptyAndItsSizeAsItWas) {
  {
    // Adds 4000 rows of 4000 random bytes, about 16 MB. That is far over the 2 MiB allowed below
    // but under the connection's 32 MiB cache, so pages kept after the checks would show in the
    // measurement.
    sqlite::Database raw = testing::raw_bundle_connection(database);
    exec_sql(raw, "CREATE TABLE filler (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                  " WHERE i < 4000) INSERT INTO filler SELECT randomblob(4000) FROM n");
  }
  sqlite::Database db = open_bundle();
  const auto cache_used = [&] {
    int used = 0, highwater = 0;
    EXPECT_EQ(sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0), SQLITE_OK);
    return used;
  };
  // Opening and configuring may already have cached a few pages, so the later figure is measured
  // against this one and not against 0.
  const int cold = cache_used();
  auto checked = check_structured_folder_pages(db);
  ASSERT_TRUE(checked) << error_text(checked.error());
  EXPECT_LT(cache_used(), cold + 2 * 1024 * 1024);
  // A negative cache_size is in KiB: -32768 means 32768 KiB, or 32 MiB. It must be back in force
  // after the checks.
  EXPECT_EQ(db.pragma_integer("cache_size").value(), -32768);
}

TEST(BundleHelpers, LabelledUuidsAndTheClock) {
  testing::HomeEnv env;
  auto malformed = parse_labelled_uuid("Folder ID", "not-a-uuid");
  ASSERT_FALSE(malformed);
  // The label goes into the message and the parser's own reason follows it, so the expected text
  // is built from parse_uuid's error and doesn't repeat its wording.
  EXPECT_EQ(error_text(malformed.error()), "invalid profile store: malformed Folder ID: " + parse_uuid("not-a-uuid").error());
  EXPECT_EQ(parse_labelled_uuid("Folder ID", testing::kBundleFolderId).value().to_string(), testing::kBundleFolderId);

  // The two clock readings enclose the call. Equal values are allowed, since all three may fall
  // within the same millisecond.
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  std::uint64_t now = unix_now_ms();
  auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_GE(now, static_cast<std::uint64_t>(before));
  EXPECT_LE(now, static_cast<std::uint64_t>(after));
}

}  // namespace
}  // namespace quorex::folder_store::structured
