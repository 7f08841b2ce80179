/*
 * Sends JSON requests for bulk rename, folder counts, folder stats and scan cancelling through an
 * in-process app and compares the replies as exact text. The fixture gives each test a fresh
 * directory, and names are turned into absolute paths there before they go into a request. The
 * rename test goes further than the reply: it seeds folder rows in a store, renames on disk, then
 * reads both the tree and the rows back. The scan test relies on a registered scan ID that the
 * cancel command and the scan commands share.
 */
#include "commands/file_rename_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/tree_snapshot.h"
#include "services/folder_scan/folder_scan.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;
using testing::tree_snapshot;
using testing::write_text;

// Quotes and escapes the text as a JSON string, so a path can be spliced into a hand-written
// request body.
std::string json_text(const std::string& text) { return *json::to_json(text); }

class FileRenameCommands : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return (dir_.path() / name).string(); }
  // Builds the request body from names relative to the test directory. The pair a, b becomes
  // {"paths":[{"source":"<dir>/a","destination":"<dir>/b"}]}, with a comma before each item but
  // the first.
  std::string pairs(const std::vector<std::pair<std::string, std::string>>& items) const {
    std::string out = R"({"paths":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out += ",";
      out +=
          R"({"source":)" + json_text(at(items[i].first)) + R"(,"destination":)" + json_text(at(items[i].second)) + "}";
    }
    return out + "]}";
  }

  testing::TempDir dir_;
  testing::TestApp app_;
};

TEST_F(FileRenameCommands, ValidationAnswersOutcomesAndOnlyMalformedArgumentsAsErrors) {
  write_text(at("a"), "a");
  write_text(at("b"), "b");
  // A plan that parses but cannot be carried out is a normal reply with status "failed"; the
  // "error:" form below is for arguments that do not parse.
  EXPECT_EQ(shown(app_.call_json("validate_bulk_rename_paths_cmd", R"({"paths":[]})")),
            R"({"status":"failed","message":"Bulk Rename plan is empty","phase":"validation","recovery":[]})");
  // A swap is valid because each occupied destination is also a source in the same plan.
  EXPECT_EQ(shown(app_.call_json("validate_bulk_rename_paths_cmd", pairs({{"a", "b"}, {"b", "a"}}))),
            R"({"status":"committed","renamed":[{"source":)" + json_text(at("a")) + R"(,"destination":)" +
                json_text(at("b")) + R"(},{"source":)" + json_text(at("b")) + R"(,"destination":)" +
                json_text(at("a")) + "}]}");
  EXPECT_EQ(shown(app_.call_json("validate_bulk_rename_paths_cmd", R"({"paths":[{"source":"/x"}]})")),
            "error: invalid args `paths` for command `validate_bulk_rename_paths_cmd`: missing field `destination`");
  // Validation replies "committed" with the planned renames, yet it must leave the disk alone, so
  // a still holds its own content.
  EXPECT_EQ(tree_snapshot(dir_.path()).at("a"), "a");
}

TEST_F(FileRenameCommands, BulkRenameMovesFilesAndTheRegisteredFoldersWithThem) {
  testing::TempDir home;
  auto opened = folder_store::open_folder_store(home.path());
  ASSERT_TRUE(opened);
  auto store = std::make_shared<folder_store::FolderStore>(std::move(*opened));
  ASSERT_TRUE(app_.app().manage(store));
  folder_store::mark_folder_store_ready(*store);
  write_text(at("a"), "first");
  write_text(at("b"), "second");
  fs::create_directories(at("project/nested"));
  // Both the seeded rows and the expected rows are built from the resolved path, so a symlink in
  // the temporary path cannot make them differ.
  const auto root = fs::canonical(dir_.path()).string();
  // The inserts are chained so that the first failure skips the rest. The result has two layers,
  // one for access to the profile and one for the SQL, and both are checked below.
  auto registered = store->profile->with([&](folder_store::ProfileStore& profile) {
    auto& db = profile.connection;
    return db
        .execute(
            "INSERT INTO folders VALUES ('11111111-1111-4111-8111-111111111111', 'active', 0, 1, 1, 1);"
            "INSERT INTO folders VALUES ('22222222-2222-4222-8222-222222222222', 'active', 0, 1, 1, 1);")
        .and_then([&] {
          return db.run(
              "INSERT INTO folder_locations VALUES ('33333333-3333-4333-8333-333333333333',"
              " '11111111-1111-4111-8111-111111111111', ?1, ?1, NULL, NULL, 'current', 'available', 1, 1)",
              root + "/project");
        })
        .and_then([&](auto) {
          return db.run(
              "INSERT INTO folder_locations VALUES ('44444444-4444-4444-8444-444444444444',"
              " '22222222-2222-4222-8222-222222222222', ?1, ?1, NULL, NULL, 'current', 'available', 1, 1)",
              root + "/project/nested");
        });
  });
  ASSERT_TRUE(registered && *registered);

  // The first two pairs form a chain: b must leave for c before a can take its name, or "second"
  // would be lost. The third moves a registered folder that has another registered folder inside
  // it.
  auto reply = shown(app_.call_json("bulk_rename_paths_cmd", pairs({{"a", "b"}, {"b", "c"}, {"project", "work"}})));

  EXPECT_TRUE(reply.starts_with(R"({"status":"committed","renamed":[)")) << reply;
  auto tree = tree_snapshot(dir_.path());
  EXPECT_EQ(tree, (std::map<std::string, std::string>{
                      {"b", "first"}, {"c", "second"}, {"work", "dir"}, {"work/nested", "dir"}}));
  // Ordering by location_id puts the outer folder, whose ID starts with 3, before the nested one,
  // whose ID starts with 4. The nested folder was not named in the request; its path must follow
  // from the new parent path.
  auto locations = store->profile->with([](folder_store::ProfileStore& profile) {
    return profile.connection.query_rows<std::string>(
        "SELECT normalized_path FROM folder_locations WHERE location_state = 'current' ORDER BY location_id");
  });
  ASSERT_TRUE(locations && *locations);
  EXPECT_EQ(**locations, (std::vector<std::tuple<std::string>>{{root + "/work"}, {root + "/work/nested"}}));

  // Here c is a file left by the rename above and is not a source in this plan, so unlike in the
  // chain nothing will free the name.
  EXPECT_EQ(shown(app_.call_json("bulk_rename_paths_cmd", pairs({{"b", "c"}}))),
            R"({"status":"failed","message":"Destination is occupied outside this rename: )" + at("c") +
                R"(","phase":"validation","recovery":[]})");
}

TEST_F(FileRenameCommands, FolderCountsStatsAndCancel) {
  write_text(at("sub/x.md"), "#");
  write_text(at("y.png"), "png");
  // utimensat takes the access time first and the modification time second. The fractions .5 and
  // .999 show that the stats reply drops them: 1600000001.999 is reported as 1600000001, not
  // rounded up.
  const struct timespec older[2] = {{1'600'000'000, 500'000'000}, {1'600'000'000, 500'000'000}};
  const struct timespec newer[2] = {{1'600'000'001, 999'000'000}, {1'600'000'001, 999'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("y.png").c_str(), older, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, at("sub/x.md").c_str(), newer, 0), 0);
  EXPECT_EQ(shown(app_.call_json("get_folder_counts_cmd", R"({"path":)" + json_text(dir_.path().string()) + "}")),
            R"({"total_files":2,"total_folders":1})");
  // The total is 3 bytes of "png" plus 1 byte of "#". Percentages are shares of bytes, not of
  // files: 3/4 gives 75.0 and 1/4 gives 25.0, while each category has one file. The scanned
  // directory itself is not counted as a folder.
  EXPECT_EQ(shown(app_.call_json("get_folder_stats_cmd",
                                 R"({"path":)" + json_text(dir_.path().string()) + R"(,"scanId":null})")),
            R"({"total_files":2,"total_folders":1,"total_size":4,"hidden_files":0,"file_types":[)"
            R"({"category":"Images","count":1,"bytes":3,"percentage":75.0,"color":"#10b981"},)"
            R"({"category":"Code","count":1,"bytes":1,"percentage":25.0,"color":"#ec4899"}],)"
            R"("oldest_modified":1600000000,"newest_modified":1600000001})");
  EXPECT_EQ(shown(app_.call_json("get_folder_counts_cmd", R"({"path":)" + json_text(at("y.png")) + "}")),
            "error: Path does not exist or is not a directory");

  // The registration is held in a local until the test ends, so the ID is known when the cancel
  // arrives.
  auto running = folder_scan::register_folder_scan("preview-1");
  ASSERT_TRUE(running);
  EXPECT_EQ(shown(app_.call_json("cancel_folder_scan_cmd", R"({"scanId":"preview-1"})")), "null");
  const std::string scan = R"({"path":)" + json_text(dir_.path().string()) + R"(,"scanId":"preview-1"})";
  // Both scan commands see the cancelled ID, so the first reply does not use the cancellation up.
  EXPECT_EQ(shown(app_.call_json("get_folder_counts_cmd", scan)), "error: cancelled");
  EXPECT_EQ(shown(app_.call_json("get_folder_stats_cmd", scan)), "error: cancelled");
  EXPECT_EQ(shown(app_.call_json("cancel_folder_scan_cmd", R"({"scanId":"unknown"})")), "null");
}

}  // namespace
}  // namespace quorex::commands
