/*
 * Asks for the debug report as JSON text through get_debug_info_cmd and checks its keys, their
 * order and their values; the last test calls the lib functions behind table and workspace entries
 * directly. Tests first put real databases, folders and bundles under the fixture's env, then call
 * for a report. Workspace tests register a folder with initialize_structured_folder, alter files
 * in the storage root it returns, and ask again, so a later report has to follow what is on disk
 * at that moment.
 */
#include "commands/debug_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/sqlite/database.h"
#include "core/sqlite/foreign_database.h"
#include "folder_store/folder_registry.h"
#include "lib/debug_report.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Adds two helpers to the shared fixture, which supplies call, env and store. Comparisons that
// care about key order must stay on ordered_json, since plain nlohmann::json sorts object keys by
// name.
class DebugReport : public testing::FolderStoreApp {
 protected:
  // The reply as written: nlohmann's ordered form keeps the key order to check.
  nlohmann::ordered_json report() {
    // A failed command comes back as text beginning with "error: ". The expectation does not stop
    // the test, but it prints that text before parse throws on it, so the cause is in the output.
    auto text = call("get_debug_info_cmd", "{}");
    EXPECT_FALSE(text.starts_with("error: ")) << text;
    return nlohmann::ordered_json::parse(text);
  }
  // Iterating an ordered_json follows the order in the parsed text, so comparing this vector
  // catches a missing key, an extra key and two swapped keys alike.
  static std::vector<std::string> keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> out;
    for (const auto& item : object.items()) out.push_back(item.key());
    return out;
  }
};

TEST_F(DebugReport, FreshHomeInItsKeyOrder) {
  // No test data has been written yet, so this pins the report's shape and its empty values.
  auto info = report();
  EXPECT_EQ(keys(info), (std::vector<std::string>{"runtime", "startup", "migrationDiagnostics", "appDbs", "caches",
                                                  "workspaces"}));
  const auto& runtime = info["runtime"];
  EXPECT_EQ(keys(runtime),
            (std::vector<std::string>{"appVersion", "shellVersion", "os", "arch", "family", "quorexHome", "configPath",
                                      "stateDir", "dataDir", "pluginsDir", "appDbPath", "themesDir", "appCacheDir",
                                      "legacyAppDataDir"}));
  EXPECT_EQ(runtime["os"], "linux");
  EXPECT_EQ(runtime["family"], "unix");
  EXPECT_EQ(runtime["quorexHome"], env.home().string());
  EXPECT_EQ(runtime["configPath"], (env.home() / "config.toml").string());
  EXPECT_EQ(runtime["appDbPath"], (env.home() / "data" / "app.db").string());
  EXPECT_TRUE(runtime["shellVersion"].get<std::string>().starts_with("2."));
  // Comparing the dumped text pins the whole object: an added key would fail here, where a lookup
  // of "state" alone would pass.
  EXPECT_EQ(info["startup"].dump(), R"({"state":"ready"})");
  EXPECT_EQ(info["migrationDiagnostics"].dump(), "[]");
  ASSERT_EQ(info["appDbs"].size(), 2u);  // no legacy plug-in database
  const auto& plugins = info["appDbs"][1];
  // A database file that is absent is not an error: exists is false, the size and error are null
  // and the table list is empty. The expected value is built as ordered_json so that both dumps
  // list their keys in the written order.
  EXPECT_EQ(plugins.dump(), nlohmann::ordered_json({{"name", "plugins.db (~/.quorex/data/)"},
                                                    {"path", (env.home() / "data" / "plugins.db").string()},
                                                    {"exists", false},
                                                    {"sizeBytes", nullptr},
                                                    {"tables", json::array()},
                                                    {"error", nullptr}})
                                .dump());
  EXPECT_EQ(keys(info["caches"]), (std::vector<std::string>{"thumbnailCache", "appCacheDir"}));
  EXPECT_EQ(keys(info["caches"]["appCacheDir"]),
            (std::vector<std::string>{"path", "exists", "sizeBytes", "fileCount", "error"}));
  EXPECT_EQ(info["workspaces"].dump(), "[]");
}

TEST_F(DebugReport, DatabasesTablesAndWorkspaces) {
  // SQLite can create a database file but not its parent folder, so the folder has to come first.
  fs::create_directories(env.home() / "data");
  {
    // The inner scope closes this connection before the report opens the same file.
    auto db = sqlite::Database::open(env.home() / "data" / "app.db", {.create = true}).value();
    // A doubled quote inside a quoted SQL name stands for one quote, so the table is really called
    // we"ird. Counting its 2 rows works only if the name is quoted again in the count query. Table
    // a is created last yet expected first, so the entries are not in creation order.
    ASSERT_TRUE(db.execute(R"(CREATE TABLE "we""ird" (x); INSERT INTO "we""ird" VALUES (1), (2); CREATE TABLE a (y);)"));
  }
  // The temporary stream closes at the end of the statement, so the text is on disk at once.
  // SQLite reads the header lazily: opening such a file succeeds and the first query fails, which
  // is why the error expected below speaks of preparing the sqlite_master query.
  std::ofstream(env.home() / "data" / "plugins.db") << "not a database, just text long enough to be a header";
  auto data = env.root() / "work" / "plain";
  fs::create_directories(data);
  auto location = folder_store::initialize_structured_folder(*store, data.native(), "Plain", 500);
  ASSERT_TRUE(location) << location.error().message();
  std::ofstream(fs::path(location->storage_root) / "schema.json") << R"({"version": 15})";

  auto info = report();
  // These references point into info, so info has to stay a named local while they are in use.
  const auto& app_db = info["appDbs"][0];
  EXPECT_EQ(app_db["exists"], true);
  EXPECT_EQ(app_db["tables"].dump(), R"([{"name":"a","rowCount":0,"error":null},{"name":"we\"ird","rowCount":2,"error":null}])");
  EXPECT_EQ(app_db["error"], nullptr);
  const auto& plugins = info["appDbs"][1];
  EXPECT_EQ(plugins["exists"], true);
  EXPECT_EQ(plugins["tables"].dump(), "[]");
  EXPECT_TRUE(plugins["error"].get<std::string>().starts_with("Failed to prepare sqlite_master query: "))
      << plugins["error"];

  ASSERT_EQ(info["workspaces"].size(), 1u);
  const auto& workspace = info["workspaces"][0];
  EXPECT_EQ(keys(workspace), (std::vector<std::string>{"rootPath", "workspaceId", "storageMode", "storageRoot",
                                                       "registryStatus", "developerHidden", "bundleHealth", "exists",
                                                       "bundleExists", "schemaVersion", "schemaFile", "metadataDb",
                                                       "error"}));
  EXPECT_EQ(workspace["rootPath"], location->root_path);
  EXPECT_EQ(workspace["storageRoot"], location->storage_root);
  EXPECT_EQ(workspace["storageMode"], "Local");
  EXPECT_EQ(workspace["registryStatus"], "Active");
  EXPECT_EQ(workspace["bundleHealth"], "missing schema") << "an old-format schema.json marks it incompatible";
  // The 15 comes from schema.json, not from metadata.db: once that file is removed below, the
  // version turns null while the database stays.
  EXPECT_EQ(workspace["schemaVersion"], 15);
  EXPECT_EQ(workspace["schemaFile"]["exists"], true);
  EXPECT_EQ(workspace["metadataDb"]["name"], "metadata.db");
  EXPECT_EQ(workspace["metadataDb"]["error"], nullptr);

  // Only this file goes. The rest of the bundle is untouched, so its presence alone accounts for
  // the change from "missing schema" to "healthy".
  fs::remove(fs::path(location->storage_root) / "schema.json");
  // The value must be copied with auto. Indexing returns a reference into the temporary report,
  // which would dangle after this statement if bound by reference.
  auto healthy = report()["workspaces"][0];
  EXPECT_EQ(healthy["bundleHealth"], "healthy");
  EXPECT_EQ(healthy["schemaVersion"], nullptr);
  EXPECT_EQ(healthy["schemaFile"]["exists"], false);

  // A database of another application is no bundle of ours either.
  {
    auto db = sqlite::Database::open(fs::path(location->storage_root) / "metadata.db", {}).value();
    // SQLite stores this number in the file header and attaches no meaning to it, so the tables
    // stay readable and only a check of the id can change the health.
    ASSERT_TRUE(db.execute("PRAGMA application_id = 7"));
  }
  EXPECT_EQ(report()["workspaces"][0]["bundleHealth"], "missing schema");

  // A bundle that is gone reads as missing, with nothing inside it.
  fs::remove_all(location->storage_root);
  // Deleting the bundle leaves the folder registered, so the workspace is still listed once. Its
  // database is described like the absent plugins.db above: not existing, and without an error.
  auto gone = report()["workspaces"];
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0]["bundleExists"], false);
  EXPECT_EQ(gone[0]["bundleHealth"], "missing bundle");
  EXPECT_EQ(gone[0]["metadataDb"]["exists"], false);
  EXPECT_EQ(gone[0]["metadataDb"]["error"], nullptr);
}

// A bundle whose tables check their JSON (written by a reconcile's operations) is read and
// counted on every SQLite the program runs on, and its health is the store's.
TEST_F(DebugReport, AReconciledBundleIsCountedTableByTableAndHealthy) {
  auto data = env.root() / "work" / "reconciled";
  fs::create_directories(data);
  auto location = folder_store::initialize_structured_folder(*store, data.native(), "Reconciled", 500);
  ASSERT_TRUE(location) << location.error().message();
  {
    auto db = sqlite::Database::open(fs::path(location->storage_root) / "metadata.db", {}).value();
    // The values are given by position, so a column added to or moved in workspace_operations
    // means changing this row too.
    ASSERT_TRUE(db.execute(R"(INSERT INTO workspace_operations VALUES
      ('00000000-0000-4000-8000-000000000001', 'reconcile', 'done', '{}', NULL, 'committed', 1, 2))"));
  }
  auto workspace = report()["workspaces"][0];
  EXPECT_EQ(workspace["bundleHealth"], "healthy");
  const auto& db = workspace["metadataDb"];
  EXPECT_EQ(db["error"], nullptr) << db["error"];
  // Starts false so that a report lacking the table fails as well as one with a count of 0. A null
  // count also leaves it false, because nlohmann orders null below numbers. Asking for at least 1
  // allows for rows besides the inserted one.
  bool counted = false;
  for (const auto& table : db["tables"]) {
    EXPECT_EQ(table["error"], nullptr) << table["name"] << ": " << table["error"];
    if (table["name"] == "workspace_operations") counted = table["rowCount"] >= 1;
  }
  EXPECT_TRUE(counted) << db["tables"].dump();
}

TEST_F(DebugReport, TableEntriesCarryTheirCountOrItsFailureAndUnfoundRootsAreLeftOut) {
  const fs::path path = env.root() / "tables.db";
  {
    auto db = sqlite::Database::open(path, {.create = true}).value();
    ASSERT_TRUE(db.execute(R"(CREATE TABLE "a""b" (x); INSERT INTO "a""b" VALUES (1), (2), (3);)"));
  }
  auto foreign = sqlite::ForeignDatabase::open(path);
  ASSERT_TRUE(foreign) << foreign.error().message;
  // The names are passed in by the caller, so "gone" can ask for a table that does not exist. Its
  // failure stays in its own entry, with an error and no count, while a"b still gets its count of
  // 3.
  auto entries = lib::debug_table_entries(*foreign, {"a\"b", "gone"});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "a\"b");
  EXPECT_EQ(entries[0].row_count, 3);
  EXPECT_EQ(entries[0].error, std::nullopt);
  EXPECT_EQ(entries[1].name, "gone");
  EXPECT_EQ(entries[1].row_count, std::nullopt);
  ASSERT_TRUE(entries[1].error);
  EXPECT_NE(entries[1].error->find("no such table: gone"), std::string::npos) << *entries[1].error;

  auto data = env.root() / "work" / "found";
  fs::create_directories(data);
  auto location = folder_store::initialize_structured_folder(*store, data.native(), "Found", 500);
  ASSERT_TRUE(location) << location.error().message();
  auto rows = folder_store::list_structured_folder_roots(*store);
  // Both halves matter: the list below dereferences rows and takes its first element, so the test
  // must stop here if either is absent.
  ASSERT_TRUE(rows && rows->size() == 1u);
  // A root without an id, and one with an id whose path the location lookup does not find, are left out.
  std::vector<folder_store::StructuredRootEntry> listed = {
      {"/nowhere", std::nullopt, fail(folder_store::ProfileStoreError::invalid("no binding")), std::nullopt},
      {(env.root() / "unregistered").string(), (*rows)[0].folder_id,
       fail(folder_store::ProfileStoreError::invalid("no summary")), std::nullopt},
      (*rows)[0]};
  // Three entries go in and one comes out. "/nowhere" has no id; "unregistered" borrows the real
  // folder's id but not its path, which shows that an id alone does not keep an entry; the last is
  // the row as the store listed it.
  auto reports = lib::workspace_debug_reports(*store, listed);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].root_path, location->root_path);
  EXPECT_EQ(reports[0].bundle_health, "healthy");
}

}  // namespace
}  // namespace quorex::commands
