/*
 * Runs the start-up commands end to end against a test application and home folder. A run performs
 * the jobs that the startup log does not list yet, registers the stores and services as
 * application state, and answers with the completed job ids; later commands depend on that state.
 * A run can also be begun ahead of the first call, which then takes its answer from it. The tests
 * cover a fresh home, repeated runs, an old session file, damaged input and a full reset.
 */
#include "lib/startup_updates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "app_store/app_db_state.h"
#include "artifact_cache/artifact_cache.h"
#include "commands/directory_runtime_commands.h"
#include "core/read_file.h"
#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "plugin_store/plugin_database.h"
#include "services/directory_runtime/directory_runtime.h"
#include "services/metadata/metadata_service.h"
#include "services/volumes/volume_monitor.h"
#include "support/home_env.h"
#include "support/test_app.h"

namespace quorex::lib {
namespace {

namespace fs = std::filesystem;
using testing::shown;

TEST(StartupUpdates, FreshHomeStartsOnceAndRegistersEveryStore) {
  testing::HomeEnv env;
  testing::TestApp app;
  // The two built-in jobs come first in the answer; ids recorded through the command follow them.
  const std::string both = R"({"completedJobIds":["hard-profile-reset","work-environment-session-to-app-db"]})";
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")), both);
  EXPECT_TRUE(app.app().state<folder_store::FolderStore>());
  EXPECT_TRUE(app.app().state<app_store::AppDbState>());
  EXPECT_TRUE(app.app().state<plugin_store::PluginStore>());
  EXPECT_TRUE(app.app().state<artifact_cache::ArtifactCache>());
  EXPECT_TRUE(app.app().state<metadata::MetadataServiceState>());
  EXPECT_TRUE(app.app().state<volumes::VolumeMonitor>());
  for (const char* entry : {"profile.json", "data/profile.db", "data/app.db", "data/plugins.db", "state", "themes"}) {
    EXPECT_TRUE(fs::exists(env.home() / entry)) << entry;
  }
  // Epoch 2 is what a fresh profile gets; tests below write the same value by hand to pass for a
  // current profile.
  EXPECT_EQ(*read_whole_file(env.home() / "profile.json"), "{\n  \"documentVersion\": 1,\n  \"profileEpoch\": 2\n}\n");
  EXPECT_TRUE(fs::exists(env.cache() / "app.quorex.desktop" / "artifact-cache" / "current.json"));

  // Holding the first store makes a replacement visible: the second run must leave the same object
  // registered.
  const auto store = app.app().state<folder_store::FolderStore>();
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")), both);
  EXPECT_EQ(app.app().state<folder_store::FolderStore>(), store);

  // A repeated id is added once, and an empty list is accepted without changing the log, as the
  // next run's answer shows.
  EXPECT_EQ(shown(app.call_json("record_completed_startup_updates_cmd", R"({"jobIds":["ui-job","ui-job"]})")), "null");
  EXPECT_EQ(shown(app.call_json("record_completed_startup_updates_cmd", R"({"jobIds":[]})")), "null");
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")),
            R"({"completedJobIds":["hard-profile-reset","work-environment-session-to-app-db","ui-job"]})");
  auto log = *read_whole_file(env.data() / "app.quorex.desktop" / "startup-log.json");
  EXPECT_NE(log.find("\"lastAppVersion\": \"0.1.12\""), std::string::npos) << log;
}

// The run begun with the program answers the first call as a call's own run would, registers the
// stores, and leaves the first folder of the command line read and watched; a later call, or one
// after the log changed, runs again.
TEST(StartupUpdates, TheRunBegunWithTheProgramAnswersTheFirstCall) {
  testing::HomeEnv env;
  const auto folder = env.root() / "opened";
  fs::create_directories(folder);
  std::ofstream(folder / "a.txt") << "a";
  testing::TestApp app;
  // The runtime is registered before begin_startup_updates, so that the early run has somewhere to
  // read the folder into.
  const auto runtime =
      std::make_shared<directory_runtime::DirectoryRuntimeState>(commands::directory_runtime_host(app.app()));
  ASSERT_TRUE(app.app().manage(runtime));
  // After the program's own name, the flag and the missing path must be passed over, which leaves
  // opened as the first usable folder.
  app.app().set_args({"quorex", "--flag", (env.root() / "missing").string(), folder.string()});
  begin_startup_updates(app.app());

  const std::string both = R"({"completedJobIds":["hard-profile-reset","work-environment-session-to-app-db"]})";
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")), both);
  EXPECT_TRUE(app.app().state<folder_store::FolderStore>());
  EXPECT_TRUE(app.app().state<plugin_store::PluginStore>());
  // The folder is read once its stores are in, right after the run that answered.
  std::optional<directory_runtime::SessionSnapshot> session;
  // The reading may still be going on when the answer arrives, so the test polls: 500 tries 10 ms
  // apart, about five seconds.
  for (int i = 0; i < 500; ++i) {
    session = directory_runtime::inspect_session(*runtime, folder.string());
    if (session && session->loaded) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->loaded);
  EXPECT_TRUE(session->watched);
  // A watch that exists before open_directory_session is called shows that the start itself set it
  // up.
  EXPECT_EQ(session->watch_count, 1u);
  auto opened = directory_runtime::open_directory_session(*runtime, "main", folder.string(), std::nullopt, false);
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->entries->size(), 1u);
  EXPECT_EQ(opened->entries->front().name, "a.txt");

  // Recording an id changes the log, so the early result no longer fits and the next call must run
  // again to include ui-job.
  EXPECT_EQ(shown(app.call_json("record_completed_startup_updates_cmd", R"({"jobIds":["ui-job"]})")), "null");
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")),
            R"({"completedJobIds":["hard-profile-reset","work-environment-session-to-app-db","ui-job"]})");
}

TEST(StartupUpdates, LegacySessionMovesIntoTheApplicationDatabaseOnce) {
  testing::HomeEnv env;
  fs::create_directories(env.home() / "state");
  // A current-epoch profile, so the reset job leaves the session file for the migration.
  std::ofstream(env.home() / "profile.json") << R"({"documentVersion": 1, "profileEpoch": 2})";
  // One unrelated key sits beside the three that move to the database. The layout names differ
  // just by case, and l1 has an update time below its creation time (5 against 10), yet both
  // layouts must arrive.
  std::ofstream(env.home() / "state" / "session.json") << R"({
    "keep": {"x": 1},
    "layoutConfig": {"version": 9, "docks": []},
    "layouts": [
      {"id": "l1", "name": "Work", "createdAt": 10, "updatedAt": 5, "snapshot": {"version": 1}},
      {"id": "l2", "name": "work", "createdAt": 1, "updatedAt": 2, "snapshot": {"version": 1}}
    ],
    "loadedLayoutId": "l2"
  })";
  testing::TestApp app;
  ASSERT_EQ(app.call_json("run_startup_updates_cmd", "{}").kind, shell::Reply::Kind::Json);
  // The moved keys are taken out and the file is rewritten with the rest, so keep survives in
  // indented form.
  EXPECT_EQ(*read_whole_file(env.home() / "state" / "session.json"), "{\n  \"keep\": {\n    \"x\": 1\n  }\n}\n");
  auto catalog = app.call_json("list_work_environment_catalog_cmd", "{}");
  ASSERT_EQ(catalog.kind, shell::Reply::Kind::Json) << catalog.text;
  auto parsed = *json::parse(catalog.text);
  EXPECT_EQ(parsed["activeLayoutId"], "l2");
  ASSERT_EQ(parsed["layouts"].size(), 2u);
  // The arrangement comes back as JSON text inside a JSON string, hence the escaped quotes, with
  // its keys sorted: docks before version.
  EXPECT_EQ(shown(app.call_json("get_dock_arrangement_cmd", "{}")), R"("{\"docks\":[],\"version\":9}")");
}

TEST(StartupUpdates, UnparseableSessionDoesNotBlockTheStart) {
  testing::HomeEnv env;
  fs::create_directories(env.home() / "state");
  std::ofstream(env.home() / "profile.json") << R"({"documentVersion": 1, "profileEpoch": 2})";
  // The text stops inside the layouts array and cannot be parsed; the variable serves to compare
  // both the file and its backup with it.
  const std::string bytes = R"({"layouts": [{"id": "l1")";
  std::ofstream(env.home() / "state" / "session.json") << bytes;
  testing::TestApp app;
  const std::string both = R"({"completedJobIds":["hard-profile-reset","work-environment-session-to-app-db"]})";
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")), both);
  EXPECT_TRUE(app.app().state<app_store::AppDbState>());
  EXPECT_EQ(*read_whole_file(env.home() / "state" / "session.json"), bytes);
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(env.home() / "state")) {
    if (entry.path().filename().string().starts_with("session-unparseable-")) backups.push_back(entry.path());
  }
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(*read_whole_file(backups.front()), bytes);

  // The job is recorded, so later starts neither fail nor copy the file again.
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")), both);
  std::vector<std::string> state;
  for (const auto& entry : fs::directory_iterator(env.home() / "state")) {
    // Capture files that activation puts into this folder are left out, so that the count covers
    // the session file and its backups.
    if (!entry.path().filename().string().starts_with("com.quorex.capture.")) state.push_back(entry.path().filename());
  }
  // Two means session.json and one backup; a third file would show that the second run had copied
  // it again.
  EXPECT_EQ(state.size(), 2u);
}

// A plug-in database whose host table is gone keeps only the plug-ins out: the start goes on,
// every other store is registered, and the plug-in commands say why.
TEST(StartupUpdates, DamagedPluginStoreLeavesTheOtherStoresRunning) {
  testing::HomeEnv env;
  {
    // The first application prepares a valid home and is destroyed at the end of the block, before
    // the plug-in database is altered.
    testing::TestApp first;
    ASSERT_EQ(first.call_json("run_startup_updates_cmd", "{}").kind, shell::Reply::Kind::Json);
  }
  const auto path = env.home() / "data" / "plugins.db";
  {
    // With create off, a missing database fails the test here instead of being made empty.
    auto db = sqlite::Database::open(path, {.create = false});
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("DROP TABLE __quorex_plugin_objects"));
  }
  testing::TestApp app;
  // The jobs still count as completed; the plug-in failure surfaces later, when a plug-in command
  // is called.
  EXPECT_EQ(shown(app.call_json("run_startup_updates_cmd", "{}")),
            R"({"completedJobIds":["hard-profile-reset","work-environment-session-to-app-db"]})");
  EXPECT_TRUE(app.app().state<folder_store::FolderStore>());
  EXPECT_TRUE(app.app().state<artifact_cache::ArtifactCache>());
  EXPECT_EQ(shown(app.call_json("list_workspace_folder_summaries_cmd", "{}")), "[]");
  // The command gives the activation error with the database path, not the general message about
  // unmanaged state that the next test expects.
  EXPECT_EQ(shown(app.call_json("plugin_database_select_cmd", R"({"sql":"SELECT 1","params":[]})")),
            "error: failed to activate Plugin Store at " + path.string() +
                ": invalid plugin store: host-owned plugin schema object __quorex_plugin_objects differs from the "
                "current snapshot");
}

TEST(StartupUpdates, StoresAreUnmanagedBeforeTheFirstCall) {
  testing::HomeEnv env;
  testing::TestApp app;
  // Building the application registers no application database: a command that needs it is refused
  // until a start-up run has been made.
  EXPECT_EQ(shown(app.call_json("get_dock_arrangement_cmd", "{}")),
            "error: state not managed for field `appDb` on command `get_dock_arrangement_cmd`. You must call "
            "`.manage()` before using this command");
}

TEST(StartupUpdates, ResetClearsTheProfileAndPreparesAFreshOne) {
  testing::HomeEnv env;
  testing::TestApp app;
  ASSERT_EQ(app.call_json("run_startup_updates_cmd", "{}").kind, shell::Reply::Kind::Json);
  // Store activation registers the browser capture host.
  EXPECT_TRUE(fs::exists(env.home() / "bin" / "quorex-capture-host"));
  EXPECT_TRUE(fs::exists(env.home() / "state" / "com.quorex.capture.chrome.json"));
  // This file is a marker: its absence after the reset proves that the old content was cleared,
  // while app.db and profile.json must exist again without another start-up call.
  std::ofstream(env.home() / "config.toml") << "[appearance]\n";
  EXPECT_EQ(shown(app.call_json("reset_user_data_cmd", "{}")), "null");
  EXPECT_FALSE(fs::exists(env.home() / "config.toml"));
  EXPECT_TRUE(fs::exists(env.home() / "data" / "app.db"));
  EXPECT_TRUE(fs::exists(env.home() / "profile.json"));
}

}  // namespace
}  // namespace quorex::lib
