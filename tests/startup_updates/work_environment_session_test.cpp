/*
 * Runs work_environment_session_job on session.json files in temporary homes. Content that cannot
 * be parsed must stay in place, gain a byte-for-byte backup beside it and still let the job
 * succeed. Content that can be parsed is rewritten without a backup.
 */
#include "startup_updates/jobs/work_environment_session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/read_file.h"
#include "support/temp_dir.h"

namespace quorex::startup_updates::jobs {
namespace {

namespace fs = std::filesystem;

// The directory order is unspecified, so callers may rely on the count or on a sole entry, not on
// which backup comes first.
std::vector<fs::path> unparseable_backups(const fs::path& state) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(state)) {
    if (entry.path().filename().string().starts_with("session-unparseable-")) found.push_back(entry.path());
  }
  return found;
}

TEST(WorkEnvironmentSession, UnparseableSessionIsCopiedAsideAndSkipped) {
  // The zeroed entry is given its length, 3 zero bytes and 2 braces, because a string built from
  // the literal alone would end at the first zero.
  const std::vector<std::string> contents = {
      std::string(R"({"layouts": [{"id": "l1", "name": "Wo)"),  // cut short mid-write
      std::string("{\"keep\": \"\xff\xfe\"}"),                   // not UTF-8
      std::string("\0\0\0{}", 5),                                 // zeroed blocks after a crash
      std::string(),
  };
  for (const auto& bytes : contents) {
    testing::TempDir dir;
    const auto home = dir.path() / "home";
    fs::create_directories(home / "state");
    const auto session = home / "state" / "session.json";
    std::ofstream(session, std::ios::binary) << bytes;

    ASSERT_TRUE(work_environment_session_job({home, {}})) << bytes;
    EXPECT_EQ(*read_whole_file(session), bytes);
    const auto backups = unparseable_backups(home / "state");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups.front().extension(), ".json");
    EXPECT_EQ(*read_whole_file(backups.front()), bytes);
    // The test created only the state folder, so this database shows that the job carried on past
    // the bad session.
    EXPECT_TRUE(fs::is_regular_file(home / "data" / "app.db"));

    // A repeated run makes a second copy under its own name instead of replacing the first.
    ASSERT_TRUE(work_environment_session_job({home, {}}));
    EXPECT_EQ(unparseable_backups(home / "state").size(), 2u);
    for (const auto& entry : fs::directory_iterator(home / "state")) {
      EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
    }
  }
}

TEST(WorkEnvironmentSession, ParseableSessionMakesNoBackup) {
  testing::TempDir dir;
  const auto home = dir.path() / "home";
  fs::create_directories(home / "state");
  std::ofstream(home / "state" / "session.json") << R"({"keep": 1, "layoutConfig": {"docks": []}})";
  ASSERT_TRUE(work_environment_session_job({home, {}}));
  EXPECT_TRUE(unparseable_backups(home / "state").empty());
  // layoutConfig is taken out, while the unrelated key stays and the file is written anew with
  // indentation.
  EXPECT_EQ(*read_whole_file(home / "state" / "session.json"), "{\n  \"keep\": 1\n}\n");
}

}  // namespace
}  // namespace quorex::startup_updates::jobs
