/*
 * Builds profile database files with hand-written SQL, so that tests control the exact schema and
 * rows instead of going through the store. The version-2 schema is cut from the current schema
 * text, so a change to that text carries over to it. Errors in the SQL are recorded as non-fatal
 * test failures and the helper carries on.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/sqlite/database.h"
#include "folder_store/profile_database.h"
#include "folder_store/profile_schema.h"

namespace quorex::testing {

// Fixed ids let the fixture and the tests name the same rows. A location shares its folder's first
// group and differs in the second, so the two never collide.
inline constexpr const char* kProfileId = "0f8fad5b-d9cb-469f-a165-70867728950e";
inline constexpr const char* kFolderA = "aaaaaaaa-0000-4000-8000-000000000001";
inline constexpr const char* kFolderB = "bbbbbbbb-0000-4000-8000-000000000002";
inline constexpr const char* kLocationA = "aaaaaaaa-1111-4000-8000-000000000001";
inline constexpr const char* kLocationB = "bbbbbbbb-1111-4000-8000-000000000002";
inline constexpr const char* kOperation = "cccccccc-2222-4000-8000-000000000003";

inline folder_store::ProfileStoreSeed test_seed(std::int64_t created = 1'700'000'000'000, std::int32_t epoch = 2) {
  return {parse_uuid(kProfileId).value(), created, epoch};
}

// A connection with no profile settings, as another program (or a hand edit) would use.
inline sqlite::Database raw_connection(const std::filesystem::path& path) {
  auto db = sqlite::Database::open(path, {.create = true});
  if (!db) ADD_FAILURE() << db.error().message;
  return std::move(db).value();
}

inline void run_sql(sqlite::Database& db, std::string_view sql) {
  auto done = db.execute(sql);
  if (!done) ADD_FAILURE() << done.error().message << "\n  in: " << sql;
}

// The connection lasts for this call, so per-connection settings made by the SQL, such as
// foreign_keys, do not outlive it.
inline void run_sql(const std::filesystem::path& path, std::string_view sql) {
  sqlite::Database db = raw_connection(path);
  run_sql(db, sql);
}

// The schema of version-2 profile files: `folders` without developer_hidden and no
// network_bookmarks; every other statement as today.
inline std::string v2_profile_schema_sql() {
  using folder_store::profile_schema_statement;
  std::string sql(folder_store::profile_schema_sql());
  // Cuts the first match, which must agree byte for byte, CRLF line ends included. If the schema
  // is reworded, the text stays as it is and the test fails with the missing piece.
  auto replace = [&sql](std::string_view from, std::string_view to) {
    auto at = sql.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in schema: " << from;
      return;
    }
    sql.replace(at, from.size(), to);
  };
  // The trailing comma and line end go too, so the remaining column list still parses.
  replace("  developer_hidden INTEGER NOT NULL DEFAULT 0 CHECK (developer_hidden IN (0, 1)),\r\n", "");
  // The statement text comes without its terminator, so the semicolon and blank line are added to
  // the search to leave no stray ones behind.
  replace(std::string(profile_schema_statement("network_bookmarks")) + ";\r\n\r\n", "");
  replace(std::string(profile_schema_statement("network_bookmarks_by_label")) + ";\r\n", "");
  return sql;
}

// A version-2 profile holding one folder of each kind of row the migration must keep.
inline void write_v2_profile(const std::filesystem::path& path) {
  sqlite::Database db = raw_connection(path);
  // SQLite checks references per connection and by default does not, so this makes the inserts
  // below obey the schema. Parents therefore come first: folders before locations, the operation
  // before the binding that names it.
  run_sql(db, "PRAGMA foreign_keys = ON");
  run_sql(db, v2_profile_schema_sql());
  // The 5 is the commit revision, which the migration must carry over unchanged.
  run_sql(db, std::string("INSERT INTO profile_state VALUES (1, '") + kProfileId +
                  "', 'dddddddd-3333-4000-8000-000000000004', 2, 2, 5, 0, 10, 20)");
  // No column list is given, so the five values must match the version-2 table exactly.
  run_sql(db, std::string("INSERT INTO folders VALUES ('") + kFolderA + "', 'active', 3, 10, 11), ('" + kFolderB +
                  "', 'retired', 1, 12, 13)");
  run_sql(db, std::string("INSERT INTO folder_locations VALUES ('") + kLocationA + "', '" + kFolderA +
                  "', '/data/a', '/Data/A', 'vol', 'file', 'current', 'available', 10, 11), ('" + kLocationB +
                  "', '" + kFolderB + "', '/data/b', '/data/b', NULL, NULL, 'history', 'unavailable', 12, 13)");
  run_sql(db, std::string("INSERT INTO folder_operations VALUES ('") + kOperation +
                  "', 'promote-structured-local', 'done', '{}', NULL, 'completed', 10, 11)");
  run_sql(db, std::string("INSERT INTO folder_operation_folders VALUES ('") + kOperation + "', '" + kFolderA + "')");
  run_sql(db, std::string("INSERT INTO folder_bindings VALUES ('") + kFolderA +
                  "', 'structured-local', 'workspaces/a', 'gen-1', '" + kOperation + "'), ('" + kFolderB +
                  "', 'profile-configured', NULL, NULL, NULL)");
  run_sql(db, std::string("INSERT INTO folder_presentations VALUES ('") + kFolderB +
                  "', 4, 1, '{\"documentVersion\":1}', 13)");
  run_sql(db, "INSERT INTO global_property_slots VALUES ('tags', NULL, 10)");
  // The version is held twice, here in the file header and in the profile_state row, and both must
  // say 2.
  run_sql(db, "PRAGMA application_id = 1364741200; PRAGMA user_version = 2");
}

}  // namespace quorex::testing
