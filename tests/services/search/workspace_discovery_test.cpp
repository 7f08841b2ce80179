/*
 * Checks the search for portable workspaces below the user's home, run both as a direct call and
 * through the app command. The fixture points HOME at a temporary folder, the tests fill it with
 * bundles and decoys, and the answer, the progress events in the recording sink and the error
 * strings are then compared. HOME is process-wide state, so the fixture puts the old value back
 * after each test.
 */
#include "services/search/workspace_discovery.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>

#include "folder_store/folder_registry.h"
#include "folder_store/workspace_data/workspace_fixture.h"
#include "services/folder_scan/folder_scan.h"
#include "support/folder_store_app.h"
#include "support/recording_sink.h"

namespace quorex::search {
namespace {

namespace fs = std::filesystem;

class WorkspaceDiscovery : public testing::FolderStoreApp {
 protected:
  void SetUp() override {
    FolderStoreApp::SetUp();
    // Expected paths are compared as exact strings, so symlinks in the temporary path are resolved
    // once here.
    home = fs::canonical(tmp.path()) / "home";
    fs::create_directories(home);
    // Copied into a string because the setenv below may invalidate the pointer from getenv; an
    // unset HOME leaves `saved` empty, and TearDown then unsets it again.
    if (const char* old = std::getenv("HOME")) saved = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  void TearDown() override {
    if (saved) {
      ::setenv("HOME", saved->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  // Staging sits beside home, not in it, so the walk of home does not come across the staged
  // files. A failed ASSERT_TRUE ends this helper, not the calling test.
  void bundle(const fs::path& folder) {
    auto made = testing::make_portable_bundle(folder, tmp.path() / "stage" / folder.filename());
    ASSERT_TRUE(made) << made.error();
  }

  testing::TempDir tmp;
  fs::path home;
  std::optional<std::string> saved;
  testing::RecordingSink sink;
};

TEST_F(WorkspaceDiscovery, FindsBundlesUnderHomeAndRegisteredLocalRoots) {
  bundle(home);
  bundle(home / "Projects/ws");
  bundle(home / ".hidden/ws");
  bundle(home / "AppData/Roaming/ws");
  bundle(home / "$RECYCLE.BIN/ws");
  bundle(home / "ignored/ws");
  std::ofstream(home / ".ignore") << "ignored/\n";
  // An empty file opens as a valid SQLite database without tables, so Loose is walked and counted
  // but gives no workspace.
  fs::create_directories(home / "Loose/.quorex");
  std::ofstream(home / "Loose/.quorex/metadata.db") << "";  // no workspace id
  const fs::path outside = fs::canonical(tmp.path()) / "elsewhere";
  fs::create_directories(outside);
  auto local = folder_store::initialize_structured_folder(*store, outside.string(), "Local", 1000);
  ASSERT_TRUE(local) << local.error().message();

  std::atomic_bool cancel = false;
  auto found = scan_home_for_workspaces(*store, sink, "scan-1", cancel);
  ASSERT_TRUE(found) << found.error();
  // The answer has three paths while the event below counts two: the registered root lies outside
  // home and is not part of that count.
  EXPECT_EQ(*found, (std::vector<std::string>{local->root_path, home.string(), (home / "Projects/ws").string()}));
  // home, Projects, Projects/ws and Loose: AppData, ignored/, hidden and trash folders are passed over.
  EXPECT_EQ(sink.events(), (std::vector<std::string>{std::string(kDiscoveryProgressEvent) +
                                                     R"( {"scanId":"scan-1","scannedDirs":4,"foundWorkspaces":2})"}));
}

// A metadata.db was queried before its schema was looked at: an endless view named like the
// state table held the scan, and the program's shutdown, for ever.
TEST_F(WorkspaceDiscovery, AHostileDatabaseIsSkippedPromptly) {
  bundle(home / "Good");
  fs::create_directories(home / "Hostile/.quorex");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((home / "Hostile/.quorex/metadata.db").c_str(), &db), SQLITE_OK);
  // Creating a view does not run it, so the setup returns at once. `singleton` starts at 2 (x = 1,
  // plus 1) and climbs, so a lookup for row 1 would read on without finding it.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE VIEW workspace_state AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
                         " SELECT 'f' AS folder_id, 'g' AS store_generation, 1 AS schema_version, 0 AS commit_revision,"
                         " 0 AS outbox_retention_floor, x + 1 AS singleton FROM c;"
                         "CREATE VIEW collection_meta AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
                         " SELECT 'k' AS key, 'v' AS value FROM c;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  const auto start = std::chrono::steady_clock::now();
  std::atomic_bool cancel = false;
  auto found = scan_home_for_workspaces(*store, sink, "scan-1", cancel);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, std::vector<std::string>{(home / "Good").string()});
  EXPECT_EQ(validate_portable_bundle((home / "Hostile/.quorex").string()).error(),
            "Portable Workspace at '" + (home / "Hostile/.quorex").string() + "' has no stable workspace_id");
}

TEST_F(WorkspaceDiscovery, ProgressEveryHundredFoldersAndCancel) {
  // 249 children and home itself make 250 folders: one event at 100, one at 200 and a closing one
  // at 250.
  for (int i = 0; i < 249; ++i) fs::create_directories(home / ("d" + std::to_string(i)));
  std::atomic_bool cancel = false;
  ASSERT_TRUE(scan_home_for_workspaces(*store, sink, "s", cancel));
  auto events = sink.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_NE(events[0].find(R"("scannedDirs":100,"foundWorkspaces":0,"currentPath":")"), std::string::npos);
  EXPECT_NE(events[1].find(R"("scannedDirs":200,)"), std::string::npos);
  EXPECT_TRUE(events[2].ends_with(R"("scannedDirs":250,"foundWorkspaces":0})"));

  // A second sink, since the first already holds three events; a scan cancelled before it starts
  // must send none, not even the closing one.
  testing::RecordingSink quiet;
  cancel = true;
  auto cancelled = scan_home_for_workspaces(*store, quiet, "s", cancel);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), "cancelled");
  EXPECT_TRUE(quiet.events().empty());
}

TEST_F(WorkspaceDiscovery, CommandAnswersThePathsAndFreesItsScanId) {
  bundle(home / "Notes");
  EXPECT_EQ(call("discover_workspaces_under_home_cmd", R"({"scanId":"abc"})"),
            "[" + quoted((home / "Notes").string()) + "]");
  // The id must be free again once the command returns; the next call uses it a second time.
  EXPECT_FALSE(folder_scan::folder_scan_registered("abc"));
  ::setenv("HOME", (home / "missing").c_str(), 1);
  EXPECT_EQ(call("discover_workspaces_under_home_cmd", R"({"scanId":"abc"})"), "error: User home is not a directory");
}

}  // namespace
}  // namespace quorex::search
