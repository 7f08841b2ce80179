/*
 * Builds in-memory stores from schema texts and checks how their objects are listed and compared
 * with a reference schema. The fresh check refuses even one added table, while the host check
 * tolerates added plug-in objects. Outcomes are flattened to a string, so one comparison covers
 * success and the exact refusal.
 */
#include "plugin_store/plugin_schema_verification.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/schema_history.h"
#include "plugin_store/plugin_database.h"

namespace quorex::plugin_store {
namespace {

sqlite::Database store_from(std::string_view schema) {
  auto db = sqlite::Database::open_in_memory().value();
  // A failed snapshot is reported but does not stop here, since ASSERT needs a function returning
  // void.
  EXPECT_TRUE(lib::apply_schema_snapshot(db, schema, 1));
  return db;
}

std::string outcome(const PluginResult<void>& result) { return result ? "ok" : result.error().message(); }

TEST(PluginSchemaVerification, ListingLeavesOutInternalObjectsAndIsOrderedByTypeThenName) {
  auto db = store_from("CREATE TABLE b (k TEXT PRIMARY KEY); CREATE INDEX a_idx ON b(k); CREATE TABLE a (x);");
  auto objects = read_schema_objects(db);
  ASSERT_TRUE(objects) << objects.error().message();
  std::vector<std::string> names;
  for (const auto& object : *objects) names.push_back(object.type + " " + object.name);
  // The type sorts before the name, so the index comes first, and an underscore sorts before a
  // lower-case letter. SQLite's automatic index for the TEXT primary key is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"index a_idx", "table __quorex_maintenance_progress",
                                             "table __quorex_migration_history", "table __quorex_schema_state",
                                             "table a", "table b"}));
  EXPECT_EQ(objects->back().sql, "CREATE TABLE b (k TEXT PRIMARY KEY)");
}

TEST(PluginSchemaVerification, FreshCheckWantsExactlyTheReference) {
  const auto host = plugin_host_schema_sql();
  auto fresh = store_from(host);
  EXPECT_EQ(outcome(verify_fresh_plugin_schema(fresh, host, 1)), "ok");

  const std::string differs = "invalid plugin store: schema objects differ from the current plugin store snapshot";
  ASSERT_TRUE(fresh.execute("CREATE TABLE extra (x)"));
  EXPECT_EQ(outcome(verify_fresh_plugin_schema(fresh, host, 1)), differs);

  std::string spaced(host);
  // 15 is the length of the text being replaced. The second space leaves the schema's meaning
  // alone, so the refusal shows that the SQL text itself is compared.
  spaced.replace(spaced.find("version INTEGER"), 15, "version  INTEGER");
  auto other_text = store_from(spaced);
  EXPECT_EQ(outcome(verify_fresh_plugin_schema(other_text, host, 1)), differs);
}

TEST(PluginSchemaVerification, HostCheckAllowsPlugInObjectsButNotChangedHostOnes) {
  const auto host = plugin_host_schema_sql();
  auto db = store_from(host);
  ASSERT_TRUE(
      db.execute("CREATE TABLE p_items (id INTEGER PRIMARY KEY); CREATE INDEX p_idx ON p_items(id);"
                 " CREATE TRIGGER p_trg AFTER INSERT ON p_items BEGIN SELECT 1; END;"));
  EXPECT_EQ(outcome(verify_plugin_host_objects(db, host, 1)), "ok");
  EXPECT_EQ(outcome(verify_fresh_plugin_schema(db, host, 1)),
            "invalid plugin store: schema objects differ from the current plugin store snapshot");

  // The reference text has to be applied too, so a broken one fails the check with the snapshot
  // error behind the usual prefix.
  auto reference_fails = verify_plugin_host_objects(db, "CREATE TABLE broken (", 1);
  ASSERT_FALSE(reference_fails);
  EXPECT_EQ(reference_fails.error().message().rfind("invalid plugin store: Failed to apply schema snapshot: ", 0), 0u)
      << reference_fails.error().message();
}

}  // namespace
}  // namespace quorex::plugin_store
