/*
 * Holds the bundle format still from two sides. One test pins the schema text byte for byte,
 * another counts the objects that SQLite creates from it, and the last runs statements against a
 * seeded bundle to see which the triggers and constraints refuse. Those statements share one
 * connection, and each is undone before the next, so all of them start from the same seed rows.
 */
#include "folder_store/structured/bundle_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blake3_hash.h"
#include "folder_store/structured/bundle_fixture.h"

namespace quorex::folder_store::structured {
namespace {

using testing::BundleTest;

// The schema text is the bundle format: an edit of any character must be a deliberate format
// change, never an accident.
TEST(BundleSchemaText, KeepsItsPinnedDigestAndCrLfLines) {
  testing::HomeEnv env;
  std::string_view text = bundle_schema_sql();
  // The digest covers spaces, comments and line ends as well, so a deliberate change to the schema
  // must come with a new digest here.
  EXPECT_EQ(blake3_hex(text), "c670f00bda3e49f3a6e2ac352836142d8b4467667762dc96b6a673b6def7b4a7");
  // Looks at the character before each line feed. In ";\r\n" the feed is at 2 and the carriage
  // return at 1; the at > 0 test keeps a feed at position 0 from reading before the text.
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "bare LF at " << at;
  }
  // schema_statements in the verification tests counts on this ending when it cuts two characters
  // off the last statement.
  EXPECT_TRUE(text.ends_with(";\r\n"));
}

TEST_F(BundleTest, SchemaCreatesFifteenStrictTablesTwentySixIndexesAndSevenTriggers) {
  auto db = testing::raw_bundle_connection(database);
  // Names beginning with sqlite_ belong to SQLite, such as the automatic indexes behind UNIQUE and
  // PRIMARY KEY. Leaving them out counts just the objects the schema names itself.
  auto counts = db.query_rows<std::string, std::int64_t>(
      "SELECT type, COUNT(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' GROUP BY type ORDER BY type");
  ASSERT_TRUE(counts);
  EXPECT_EQ(*counts, (std::vector<std::tuple<std::string, std::int64_t>>{{"index", 26}, {"table", 15}, {"trigger", 7}}));
  // SQLite enforces column types only in STRICT tables, so a single table without the keyword
  // would let text into an integer column.
  auto loose = db.query_rows<std::string>("SELECT name FROM pragma_table_list WHERE schema = 'main' AND strict = 0"
                                          " AND name NOT LIKE 'sqlite_%'");
  ASSERT_TRUE(loose);
  EXPECT_TRUE(loose->empty());
}

constexpr const char* kMember = "11111111-1111-4111-8111-111111111111";

// Pastes its arguments into the SQL unescaped, so they must not hold a single quote. The other
// columns have fixed valid values, so a refusal points to the id, the path or the lifecycle.
std::string member_insert(const std::string& id, const std::string& path, const char* lifecycle = "active") {
  return "INSERT INTO members (member_id, relative_path, basename, member_kind, lifecycle, entity_revision,"
         " catalog_revision, created_at_unix_ms, updated_at_unix_ms) VALUES ('" +
         id + "', '" + path + "', 'b', 'file', '" + lifecycle + "', 1, 1, 0, 0)";
}

// The cases come in pairs that mark where a rule ends. Writing the same folder_id again passes, so
// the trigger compares old and new values and doesn't refuse every update. "a/../b" and "a/.." are
// refused, but "a/./b" and "a//b" are accepted. A second "seed.txt" fails while active and passes
// as deleted, so path uniqueness doesn't cover deleted members.
TEST_F(BundleTest, GuardTriggersAndChecksRefuseWhatTheFormatForbids) {
  // The configured connection turns foreign keys on, which the last case needs.
  sqlite::Database db = open_bundle();
  testing::exec_sql(db, member_insert(kMember, "seed.txt"));
  // The cases build on these rows: the calendar property makes a second calendar and a second
  // 'when' fail, and the operation is deliberately not a presentation-write, so a checkpoint for
  // it is refused.
  testing::exec_sql(db,
                    "INSERT INTO properties (property_id, name, display_name, property_kind, display_order,"
                    " definition_revision, created_at_unix_ms, updated_at_unix_ms) VALUES"
                    " ('22222222-2222-4222-8222-222222222222', 'when', 'When', 'calendar', 0, 1, 0, 0);"
                    "INSERT INTO workspace_operations (operation_id, kind, phase, payload_json, created_at_unix_ms,"
                    " updated_at_unix_ms) VALUES ('33333333-3333-4333-8333-333333333333', 'note-write', 'staged',"
                    " '{}', 0, 0)");
  // Left open on purpose: each case adds the property id, global slot, value kind, start, end,
  // include_time and revision. Naming both a property and a slot is refused, and so is naming
  // neither. A range from 2000 to 1000 is refused, while one from 2000 with no end is accepted.
  const std::string scalar =
      "INSERT INTO member_scalar_values (member_id, property_id, global_slot, value_kind, unix_ms_value,"
      " unix_ms_end_value, include_time, value_revision) VALUES ('" +
      std::string(kMember) + "', ";
  // Each statement list and a part of the message it must fail with (empty: it succeeds).
  const std::vector<std::pair<std::string, std::string>> statements_and_errors = {
      {"DELETE FROM workspace_state", "workspace_state cannot be deleted"},
      {"DELETE FROM presentation_coordination", "presentation_coordination cannot be deleted"},
      {"UPDATE workspace_state SET folder_id = '00000000-0000-4000-8000-000000000001'", "Folder ID is immutable"},
      {std::string("UPDATE workspace_state SET folder_id = '") + testing::kBundleFolderId + "'", ""},
      {"UPDATE workspace_state SET store_generation = '00000000-0000-4000-8000-000000000001'",
       "workspace store generation is immutable"},
      {"UPDATE workspace_state SET schema_version = 2; UPDATE workspace_state SET schema_version = 1",
       "workspace schema version cannot decrease"},
      {"UPDATE workspace_state SET commit_revision = 5; UPDATE workspace_state SET commit_revision = 4",
       "workspace commit revision cannot decrease"},
      {"UPDATE workspace_state SET commit_revision = 0", ""},
      {member_insert("AAAAAAAA-1111-4111-8111-111111111111", "upper.txt"), "CHECK constraint failed"},
      {member_insert("aaaaaaaa11111-4111-8111-111111111111", "dash.txt"), "CHECK constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-111111111112", "/abs"), "CHECK constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-111111111113", "../up"), "CHECK constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-111111111114", "a/../b"), "CHECK constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-111111111115", "a/.."), "CHECK constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-111111111116", "a\\b"), "CHECK constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-111111111117", ".."), "CHECK constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-111111111118", "a/./b") + ";" +
           member_insert("aaaaaaaa-1111-4111-8111-111111111119", "a//b"),
       ""},
      {member_insert("aaaaaaaa-1111-4111-8111-11111111111a", "seed.txt"), "UNIQUE constraint failed"},
      {member_insert("aaaaaaaa-1111-4111-8111-11111111111b", "seed.txt", "deleted"), ""},
      {"INSERT INTO properties (property_id, name, display_name, property_kind, display_order,"
       " definition_revision, created_at_unix_ms, updated_at_unix_ms) VALUES"
       " ('22222222-2222-4222-8222-222222222223', 'due', 'Due', 'calendar', 1, 1, 0, 0)",
       "UNIQUE constraint failed: properties.property_kind"},
      {"INSERT INTO properties (property_id, name, display_name, property_kind, display_order,"
       " definition_revision, created_at_unix_ms, updated_at_unix_ms) VALUES"
       " ('22222222-2222-4222-8222-222222222224', 'when', 'Other', 'text', 1, 1, 0, 0)",
       "UNIQUE constraint failed: properties.name"},
      {scalar + "'22222222-2222-4222-8222-222222222222', 'calendar', 'unix-ms', 1, NULL, 0, 1)",
       "CHECK constraint failed"},
      {scalar + "NULL, NULL, 'unix-ms', 1, NULL, 0, 1)", "CHECK constraint failed"},
      {scalar + "'22222222-2222-4222-8222-222222222222', NULL, 'unix-ms-range', 2000, 1000, 0, 1)",
       "CHECK constraint failed"},
      {scalar + "'22222222-2222-4222-8222-222222222222', NULL, 'unix-ms-range', 2000, NULL, 0, 1)", ""},
      {std::string("INSERT INTO member_option_values (member_id, global_slot, tag_id) VALUES ('") + kMember +
           "', 'rating', '44444444-4444-4444-8444-444444444444')",
       "CHECK constraint failed"},
      {std::string("INSERT INTO member_option_values (member_id, global_slot, tag_id) VALUES ('") + kMember +
           "', 'tags', '44444444-4444-4444-8444-444444444444')",
       ""},
      {"INSERT INTO presentation_write_checkpoints (operation_id, target_hash, target_presentation_revision,"
       " staged_file_name) VALUES ('33333333-3333-4333-8333-333333333333', 'blake3:x', 1, '.p.tmp')",
       "presentation checkpoint requires a presentation-write operation"},
      {"UPDATE presentation_coordination SET pending_operation_id = '33333333-3333-4333-8333-333333333333';"
       " DELETE FROM workspace_operations",
       "FOREIGN KEY constraint failed"},
  };
  for (const auto& [sql, error] : statements_and_errors) {
    SCOPED_TRACE(sql);
    // A case may hold several statements, and a failing one undoes only itself. Without the
    // savepoint, commit_revision would stay at 5 after its case, and the later case that sets it
    // to 0 would be refused as a decrease.
    testing::exec_sql(db, "SAVEPOINT schema_case");
    auto done = db.execute(sql);
    if (error.empty()) {
      EXPECT_TRUE(done) << done.error().message;
    } else {
      ASSERT_FALSE(done);
      // Looks for a part of the message, because SQLite adds the constraint or column to it.
      EXPECT_NE(done.error().message.find(error), std::string::npos) << done.error().message;
    }
    // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then ends it, so the
    // next case can begin afresh.
    testing::exec_sql(db, "ROLLBACK TO schema_case; RELEASE schema_case");
  }
}

}  // namespace
}  // namespace quorex::folder_store::structured
