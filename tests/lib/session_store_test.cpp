/*
 * Covers the helpers around the saved session: turning a name into a path under the state folder,
 * backing the session up, writing it as JSON and giving layouts distinct names. The path and
 * backup tests depend on the home folder set up by HomeEnv, while the writer is given its target
 * directly.
 */
#include "lib/session_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/read_file.h"
#include "json/read.h"
#include "support/home_env.h"

namespace quorex::lib {
namespace {

namespace fs = std::filesystem;

TEST(StateFiles, NamesAreTrimmedCheckedAndGetOneJsonSuffix) {
  testing::HomeEnv env;
  const auto expected = (env.home() / "state" / "session.json").string();
  EXPECT_EQ(*get_state_file_path("session"), expected);
  EXPECT_EQ(*get_state_file_path("  session.json \t"), expected);
  // The suffix check is case-sensitive: .JSON does not count, so .json is added after it.
  EXPECT_EQ(*get_state_file_path("notes.JSON"), (env.home() / "state" / "notes.JSON.json").string());
  // Two dots in a row are refused even inside x..y, which holds no separator.
  for (const char* bad : {"a/b", "a\\b", "..", "x..y", "../session"}) {
    EXPECT_EQ(get_state_file_path(bad).error(), "Invalid state file name") << bad;
  }
  EXPECT_EQ(get_state_file_path("   ").error(), "Empty state file name");
  EXPECT_TRUE(fs::is_directory(env.home() / "workspaces"));
  EXPECT_FALSE(fs::exists(expected));
}

TEST(SessionBackup, CopiesBesideTheSessionWithANumberedNameWhenTaken) {
  testing::HomeEnv env;
  auto missing = backup_session_state();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Session store does not exist at " + (env.home() / "state" / "session.json").string());

  // A file stream creates no folders, so this write needs the state folder to exist by now.
  std::ofstream(env.home() / "state" / "session.json") << R"({"a":1})";
  auto first = backup_session_state();
  auto second = backup_session_state();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(*read_whole_file(*second), R"({"a":1})");
  // Within one second the second name carries "-1" (or a later second started a fresh name).
  const auto name = fs::path(*second).filename().string();
  EXPECT_TRUE(name.starts_with("session-layout-recovery-") && name.ends_with(".json")) << name;
}

TEST(SessionWriter, WritesIndentedSortedJsonAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto target = dir.path() / "session.json";
  ASSERT_TRUE(write_session_json(target, json::Value::object()));
  EXPECT_EQ(*read_whole_file(target), "{}\n");
  // Keys are sorted at both levels, b and a as well as y and x, while the array keeps its order
  // and the empty one stays on one line.
  ASSERT_TRUE(write_session_json(target, *json::parse(R"({"b":[1,{"y":2,"x":[]}],"a":"t"})")));
  EXPECT_EQ(*read_whole_file(target),
            "{\n  \"a\": \"t\",\n  \"b\": [\n    1,\n    {\n      \"x\": [],\n      \"y\": 2\n    }\n  ]\n}\n");

  // A non-empty folder under the target name cannot be replaced by a file, so the write fails at
  // publishing and has to clear away its temporary.
  fs::create_directories(dir.path() / "taken" / "session.json" / "inside");
  auto failed = write_session_json(dir.path() / "taken" / "session.json", json::Value::object());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Failed to publish session.json: ")) << failed.error();
  for (const auto& entry : fs::directory_iterator(dir.path() / "taken")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".session-"));
  }
}

TEST(LayoutNames, BecomeUniqueIgnoringCase) {
  std::vector<app_store::LayoutRecord> layouts(4);
  layouts[0].name = "Work";
  layouts[1].name = "  Work ";
  layouts[2].name = "work";
  layouts[3].name = "";
  // Names are settled in order. The second is trimmed to Work, which is taken, and becomes Work 2;
  // the third keeps its lower case but collides with both, so it gets 3; the empty one falls back
  // to Layout.
  make_layout_names_unique(layouts);
  EXPECT_EQ(layouts[0].name, "Work");
  EXPECT_EQ(layouts[1].name, "Work 2");
  EXPECT_EQ(layouts[2].name, "work 3");
  EXPECT_EQ(layouts[3].name, "Layout");

  auto record = new_default_layout_record("{}");
  EXPECT_EQ(record.name, "Default");
  EXPECT_EQ(record.id.size(), 36u);
  EXPECT_EQ(record.created_at_unix_ms, record.updated_at_unix_ms);
  EXPECT_GT(record.created_at_unix_ms, 0);
}

}  // namespace
}  // namespace quorex::lib
