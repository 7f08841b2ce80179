/*
 * Runs the drive, cloud-location and eject commands by name through a TestApp with JSON bodies.
 * The helper shown() turns replies and failures alike into text, so a refusal is checked with the
 * same string comparison as an answer.
 */
#include "commands/drive_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

namespace fs = std::filesystem;
using testing::shown;

TEST(GetDrivesCmd, AnswersTheMachinesDrivesAsJson) {
  testing::TestApp app;
  const std::string answer = shown(app.call_json("get_drives_cmd", "{}"));
  ASSERT_TRUE(answer.starts_with("[{\"path\":")) << answer;
  EXPECT_NE(answer.find(R"({"path":"/","label":)"), std::string::npos) << answer;
}

TEST(GetCloudLocationsCmd, ListsTheProviderFoldersOfTheHomeFolder) {
  testing::TempDir home;
  fs::create_directory(home.path() / "Dropbox");
  const char* old_home = std::getenv("HOME");
  // Copied at once, because the setenv call below may invalidate the storage that getenv returned.
  const std::string saved = old_home != nullptr ? old_home : "";
  ::setenv("HOME", home.path().c_str(), 1);
  // The answer is compared whole, so a OneDrive folder named by the surrounding environment must
  // have no chance to add an entry.
  for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) ::unsetenv(name);
  testing::TestApp app;
  const std::string answer = shown(app.call_json("get_cloud_locations_cmd", "{}"));
  if (old_home != nullptr) ::setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(answer, R"([{"path":")" + (home.path() / "Dropbox").string() +
                        R"(","label":"Dropbox","provider":"Dropbox","status":"unknown","source":"common_folder"}])");
}

TEST(EjectVolumeCmd, APathThatIsNoMountedVolumeIsRefused) {
  testing::TestApp app;
  testing::TempDir dir;
  EXPECT_EQ(shown(app.call_json("eject_volume_cmd", R"({"path":"/"})")), "error: Not a mounted volume '/'");
  // The path is sent with a trailing slash, but the error quotes it without one.
  EXPECT_EQ(shown(app.call_json("eject_volume_cmd", R"({"path":")" + dir.path().string() + R"(/"})")),
            "error: Not a mounted volume '" + dir.path().string() + "'");
  EXPECT_EQ(shown(app.call_json("eject_volume_cmd", "{}")),
            "error: invalid args `path` for command `eject_volume_cmd`: command eject_volume_cmd missing required key "
            "path");
}

}  // namespace
}  // namespace quorex::commands
