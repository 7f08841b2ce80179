/*
 * Builds a real bundle on disk for the structured store tests and turns its state and errors into
 * values that are easy to compare. write_bundle_database makes metadata.db over a plain
 * connection, and BundleTest does this before each test. Tests then either use open_bundle, which
 * applies the bundle's connection settings, or raw_bundle_connection, which doesn't and so can be
 * used to damage the file. The remaining helpers read back stored rows, the commit revision and
 * the kind or text of an error.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/sqlite/database.h"
#include "folder_store/structured/bundle_schema.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/structured_error.h"
#include "support/home_env.h"

namespace quorex::testing {

inline constexpr const char* kBundleFolderId = "5d1f0a52-3c8e-4b7a-9f21-6a0c2e9b4d11";
inline constexpr const char* kBundleGeneration = "e3b7c6a1-0f24-4d8e-a5b3-19c7d2f08e42";
inline constexpr std::int64_t kBundleCreatedAt = 1'700'000'000'000;

// A connection with no bundle settings, as another program or a hand edit would use.
inline sqlite::Database raw_bundle_connection(const std::filesystem::path& file) {
  auto db = sqlite::Database::open(file, {.create = true});
  // ADD_FAILURE records the message and carries on; the fatal ASSERT_ macros return without a
  // value, so they can't be used in a function that returns one.
  if (!db) ADD_FAILURE() << db.error().message;
  return std::move(db).value();
}

// Takes one statement or several separated by semicolons. A failure marks the test as failed but
// doesn't stop it.
inline void exec_sql(sqlite::Database& db, std::string_view sql) {
  auto done = db.execute(sql);
  if (!done) ADD_FAILURE() << done.error().message << "\n  in: " << sql;
}

// Writes a new metadata.db at `file` from `schema` with its identity and singleton rows.
inline void write_bundle_database(const std::filesystem::path& file,
                                  std::string_view schema = folder_store::structured::bundle_schema_sql()) {
  sqlite::Database db = raw_bundle_connection(file);
  exec_sql(db, "BEGIN");
  exec_sql(db, schema);
  exec_sql(db, std::string("INSERT INTO workspace_state (singleton, folder_id, store_generation, schema_version,"
                           " commit_revision, outbox_retention_floor, created_at_unix_ms, updated_at_unix_ms)"
                           " VALUES (1, '") +
                   kBundleFolderId + "', '" + kBundleGeneration + "', 1, 0, 0, " + std::to_string(kBundleCreatedAt) +
                   ", " + std::to_string(kBundleCreatedAt) + ")");
  // Revision 0 with a NULL hash and a NULL pending id: no document observed and no write under
  // way.
  exec_sql(db, "INSERT INTO presentation_coordination (singleton, observed_hash, presentation_revision,"
               " pending_operation_id, updated_at_unix_ms) VALUES (1, NULL, 0, NULL, " +
                   std::to_string(kBundleCreatedAt) + ")");
  exec_sql(db, "PRAGMA application_id = " + std::to_string(folder_store::structured::kBundleApplicationId));
  // Agrees with the schema_version 1 stored in workspace_state above; the integrity check refuses
  // another user version.
  exec_sql(db, "PRAGMA user_version = 1");
  exec_sql(db, "COMMIT");
}

// A bundle directory with a new metadata.db, under temporary Quorex Home and XDG folders.
class BundleTest : public ::testing::Test {
 protected:
  // The order of these three matters: members are initialized as declared, root is built from env,
  // and database from root.
  HomeEnv env;
  std::filesystem::path root = env.root() / "content" / ".quorex";
  std::filesystem::path database = root / "metadata.db";

  void SetUp() override {
    std::filesystem::create_directories(root);
    write_bundle_database(database);
  }

  // The bundle's connection as the workspace layers hold it.
  sqlite::Database open_bundle() {
    auto db = sqlite::Database::open(database, {.threading = sqlite::Threading::MultiThread});
    if (!db) {
      ADD_FAILURE() << db.error().message;
      return {};
    }
    // If the settings fail, the test is marked as failed but still gets the connection.
    auto configured = folder_store::structured::configure_structured_connection(*db);
    if (!configured) ADD_FAILURE() << folder_store::structured::structured_error_text(configured.error());
    return std::move(db).value();
  }
};

// Every row of every table as text, to prove that a failed commit left nothing behind.
inline std::string bundle_contents(sqlite::Database& db) {
  std::string out;
  auto tables = db.query_rows<std::string>("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  if (!tables) ADD_FAILURE() << tables.error().message;
  for (const auto& [table] : *tables) {
    out += table + ":\n";
    // Sorting by rowid makes two dumps comparable, and needs every table to have one: a WITHOUT
    // ROWID table would fail here.
    auto statement = db.prepare("SELECT * FROM " + table + " ORDER BY rowid");
    if (!statement) ADD_FAILURE() << statement.error().message;
    while (statement->step().value_or(false)) {
      for (int column = 0; column < statement->column_count(); ++column) {
        // SQLite gives a null pointer for SQL NULL, and the text lasts only until the next step,
        // so it is copied at once. A row of 1, NULL, 0 becomes "1|NULL|0|".
        const unsigned char* text = sqlite3_column_text(statement->handle(), column);
        out += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

inline std::int64_t stored_commit_revision(sqlite::Database& db) {
  // query_row returns a tuple even for a single column.
  return std::get<0>(db.query_row<std::int64_t>("SELECT commit_revision FROM workspace_state").value());
}

inline std::string error_text(const folder_store::StructuredFolderError& error) {
  return folder_store::structured::structured_error_text(error);
}

// The kind of a bundle error, for tables of expected failures.
inline std::string error_kind(const folder_store::StructuredFolderError& error) {
  // The names must stand in the same order as the alternatives of the error's variant, since
  // index() picks one: index 1 gives "NotFound". A new alternative needs its name at the same
  // place.
  constexpr const char* kKinds[] = {"AlreadyExists", "NotFound", "Invalid", "Conflict", "Io", "Sqlite"};
  return kKinds[error.value.index()];
}

}  // namespace quorex::testing
