/*
 * Sends JSON calls for the layout, dock and backup commands through a test application and
 * compares the complete replies as text. The database commands work on a store that must first be
 * put into the application's managed state, and without it they answer with an error. Values come
 * back as JSON and refusals as text after "error: ", so one string comparison covers both. After a
 * refused call the tests read the data again to see that it has not changed.
 */
#include "commands/app_store_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_store/app_database.h"
#include "support/home_env.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;

// env is declared before app, so the temporary home exists before the application is built and
// outlives it.
class AppStoreCommands : public ::testing::Test {
 protected:
  // Registers a fresh app.db from Quorex Home as the start-up does.
  void register_app_db() {
    // A failing ASSERT leaves only this helper, and the calling test runs on without a store.
    auto db = app_store::open_or_create_app_db(env.home() / "data" / "app.db");
    ASSERT_TRUE(db) << db.error();
    // An application takes one managed value per type and answers false to a second, so a test
    // calls this once.
    ASSERT_TRUE(app.app().manage(std::make_shared<app_store::AppDbState>(std::move(*db))));
  }
  std::string call(const std::string& name, const std::string& body) { return shown(app.call_json(name, body)); }

  testing::HomeEnv env;
  testing::TestApp app;
};

TEST_F(AppStoreCommands, BeforeRegistrationEveryAppDbCommandNamesItsState) {
  for (const char* name : {"commit_layout_cmd", "get_layout_snapshot_cmd", "list_work_environment_catalog_cmd",
                           "get_dock_arrangement_cmd", "set_dock_arrangement_cmd", "backup_app_database_cmd"}) {
    // The empty body also lacks arguments that some of these commands require. Getting the state
    // error shows that the state is looked up before the arguments.
    EXPECT_EQ(call(name, "{}"), std::string("error: state not managed for field `appDb` on command `") + name +
                                    "`. You must call `.manage()` before using this command");
  }
}

TEST_F(AppStoreCommands, LayoutsThroughTheChannel) {
  register_app_db();
  EXPECT_EQ(call("list_work_environment_catalog_cmd", "{}"), R"({"activeLayoutId":null,"layouts":[]})");
  // One commit both stores L1 and makes it active, which the refused delete at the end depends on.
  EXPECT_EQ(call("commit_layout_cmd",
                 R"({"commit":{"upsert":{"id":"L1","name":"Default","createdAtUnixMs":5,"updatedAtUnixMs":6,)"
                 R"("snapshotJson":"{\"tabs\":[]}"},"activeLayoutId":"L1"}})"),
            "null");
  // The snapshot is opaque text. It comes back as a JSON string with its inner quotes escaped, not
  // as an object.
  EXPECT_EQ(call("get_layout_snapshot_cmd", R"({"layoutId":"L1"})"), R"("{\"tabs\":[]}")");
  // An unknown id is answered with null, not with an error.
  EXPECT_EQ(call("get_layout_snapshot_cmd", R"({"layoutId":"nope"})"), "null");
  // The catalog leaves out the snapshot and shows the icon and color that were not given as null.
  EXPECT_EQ(call("list_work_environment_catalog_cmd", "{}"),
            R"({"activeLayoutId":"L1","layouts":[{"id":"L1","name":"Default","icon":null,"colorJson":null,)"
            R"("createdAtUnixMs":5,"updatedAtUnixMs":6}]})");
  EXPECT_EQ(call("commit_layout_cmd", R"({"commit":{"deleteId":"L1"}})"), "error: Cannot delete the active Layout");
}

TEST_F(AppStoreCommands, UnreadableArgumentsAreRefusedBeforeAnyWork) {
  register_app_db();
  struct Case {
    std::string name;
    std::string body;
    std::string answer;
  };
  // The cases go from a missing key, through null and a missing inner field, to a wrong type. Each
  // message names the argument and the command. The dock case sends an object where the snapshot
  // has to be a string that contains JSON.
  const std::vector<Case> cases = {
      {"commit_layout_cmd", "{}",
       "error: invalid args `commit` for command `commit_layout_cmd`: command commit_layout_cmd missing required key "
       "commit"},
      {"commit_layout_cmd", R"({"commit":null})",
       "error: invalid args `commit` for command `commit_layout_cmd`: invalid type: null, expected struct "
       "LayoutCommit"},
      {"commit_layout_cmd", R"({"commit":{"upsert":{"id":"a","name":"n","createdAtUnixMs":1,"updatedAtUnixMs":1}}})",
       "error: invalid args `commit` for command `commit_layout_cmd`: missing field `snapshotJson`"},
      {"get_layout_snapshot_cmd", "{}",
       "error: invalid args `layoutId` for command `get_layout_snapshot_cmd`: command get_layout_snapshot_cmd missing "
       "required key layoutId"},
      {"set_dock_arrangement_cmd", R"({"snapshotJson":{"left":[]}})",
       "error: invalid args `snapshotJson` for command `set_dock_arrangement_cmd`: invalid type: map, expected a "
       "string"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.body), c.answer) << c.body;
  // None of the refused commits may have left a layout or an active id behind.
  EXPECT_EQ(call("list_work_environment_catalog_cmd", "{}"), R"({"activeLayoutId":null,"layouts":[]})");
}

TEST_F(AppStoreCommands, DockArrangementRoundTrips) {
  register_app_db();
  EXPECT_EQ(call("get_dock_arrangement_cmd", "{}"), "null");
  EXPECT_EQ(call("set_dock_arrangement_cmd", R"({"snapshotJson":"{\"version\":9}"})"), "null");
  EXPECT_EQ(call("get_dock_arrangement_cmd", "{}"), R"("{\"version\":9}")");
  EXPECT_EQ(
      call("set_dock_arrangement_cmd", R"({"snapshotJson":""})").rfind("error: Failed to save Dock Arrangement: ", 0),
      0u);
  // The empty snapshot was refused, and the failed save must leave the earlier arrangement in
  // place.
  EXPECT_EQ(call("get_dock_arrangement_cmd", "{}"), R"("{\"version\":9}")");
}

TEST_F(AppStoreCommands, BackupAnswersAFreshCopyInTheStateFolder) {
  register_app_db();
  // This marker is not a JSON document, and saving it succeeds. It serves to recognize the row in
  // the backup.
  ASSERT_EQ(call("set_dock_arrangement_cmd", R"({"snapshotJson":"kept"})"), "null");
  auto first = app.call_json("backup_app_database_cmd", "{}");
  ASSERT_EQ(first.kind, shell::Reply::Kind::Json) << first.text;
  const fs::path path = json::parse(first.text)->get<std::string>();
  EXPECT_EQ(path.parent_path(), env.home() / "state");
  EXPECT_EQ(path.filename().string().rfind("app-layout-recovery-", 0), 0u);
  // Opening the backup as a database of its own proves that it is usable and holds the saved row,
  // not merely that a file exists.
  auto copy = app_store::open_app_db(path);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(std::get<0>(copy->query_row<std::string>("SELECT snapshot_json FROM dock_arrangement").value()), "kept");

  auto second = app.call_json("backup_app_database_cmd", "{}");
  ASSERT_EQ(second.kind, shell::Reply::Kind::Json) << second.text;
  // Each backup gets its own name, so the second does not overwrite the first.
  EXPECT_NE(second.text, first.text);
}

TEST_F(AppStoreCommands, PluginsDbPathNeedsNoStoreAndLaysOutHome) {
  // No store is registered here, because this command answers from the home folder alone.
  EXPECT_EQ(call("get_plugins_db_path_cmd", "{}"), "\"" + (env.home() / "data" / "plugins.db").string() + "\"");
  for (const char* folder : {"state", "data", "plugins", "themes", "workspaces"}) {
    EXPECT_TRUE(fs::is_directory(env.home() / folder)) << folder;
  }
  // The command names the path and creates the folders around it, but it does not create the
  // database file.
  EXPECT_FALSE(fs::exists(env.home() / "data" / "plugins.db"));
}

}  // namespace
}  // namespace quorex::commands
