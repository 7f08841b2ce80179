/*
 * Checks the commands for system paths, state files, the home folder, window transparency and the
 * drag icon through an in-process app. Tests that depend on the contents of Quorex Home create a
 * temporary one before the app, so it is in place first and is removed after the app is gone.
 */
#include "commands/home_commands.h"

#include <gtest/gtest.h>

#include "support/home_env.h"
#include "support/no_desktop_handlers.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::shown;

TEST(HomeCommands, SystemPathsNameTheUserFolders) {
  testing::TestApp app;
  auto reply = app.call_json("get_system_paths_cmd", "{}");
  ASSERT_EQ(reply.kind, shell::Reply::Kind::Json) << reply.text;
  auto paths = *json::parse(reply.text);
  EXPECT_EQ(paths["home"], std::getenv("HOME"));
  // Only "home" is required. The other folders may be absent from the reply, but a key outside
  // this set fails the test.
  for (const auto& [key, value] : paths.items()) {
    EXPECT_TRUE(key == "home" || key == "desktop" || key == "documents" || key == "downloads" || key == "pictures" ||
                key == "videos")
        << key;
  }
}

TEST(HomeCommands, StateFilePathAndBackupThroughTheChannel) {
  testing::HomeEnv env;
  testing::TestApp app;
  EXPECT_EQ(shown(app.call_json("get_state_file_path_cmd", R"({"name":"shortcuts"})")),
            "\"" + (env.home() / "state" / "shortcuts.json").string() + "\"");
  // A name with a slash would lead out of the state folder's own level, so it is refused before a
  // path is built.
  EXPECT_EQ(shown(app.call_json("get_state_file_path_cmd", R"({"name":"a/b"})")), "error: Invalid state file name");
  EXPECT_EQ(shown(app.call_json("backup_session_state_cmd", "{}")),
            "error: Session store does not exist at " + (env.home() / "state" / "session.json").string());
}

// Quorex Home itself is opened, not its parent folder with it selected; without a handler the
// failure names the folder the command tried to open.
TEST(HomeCommands, RevealQuorexHomeOpensTheHomeFolderItself) {
  testing::HomeEnv env;
  // With no handler to be found, the open must fail, and its error text reveals the chosen folder
  // without starting a program.
  testing::NoDesktopHandlers no_handlers(env.root() / "no-applications");
  testing::TestApp app;
  const std::string reply = shown(app.call_json("reveal_quorex_home_cmd", "{}"));
  EXPECT_TRUE(reply.starts_with("error: Failed to open " + env.home().string() + ": ")) << reply;
  // The home's subfolders have to exist even though opening failed.
  for (const char* folder : {"state", "data", "plugins", "themes", "workspaces"}) {
    EXPECT_TRUE(std::filesystem::is_directory(env.home() / folder)) << folder;
  }
}

TEST(HomeCommands, TransparencyAnswersNullWithOrWithoutWindows) {
  testing::TestApp app;
  // No window exists for this first call; the next one runs after "main" has been created.
  EXPECT_EQ(shown(app.call_json("apply_window_transparency_cmd", R"({"enabled":true})")), "null");
  ASSERT_TRUE(app.windows().create(shell::WindowOptions{.label = "main"}));
  EXPECT_EQ(shown(app.call_json("apply_window_transparency_cmd", R"({"enabled":false})")), "null");
  EXPECT_EQ(shown(app.call_json("apply_window_transparency_cmd", R"({"enabled":"yes"})")),
            "error: invalid args `enabled` for command `apply_window_transparency_cmd`: invalid type: string \"yes\", "
            "expected a boolean");
}

TEST(HomeCommands, DragIconIsFoundBesideTheProgramOrInTheSourceTree) {
  testing::TestApp app;
  auto reply = app.call_json("get_drag_icon_path_cmd", "{}");
  ASSERT_EQ(reply.kind, shell::Reply::Kind::Json) << reply.text;
  // The location depends on where the program runs, so only the file type is checked.
  EXPECT_NE(reply.text.find(".png"), std::string::npos) << reply.text;
}

}  // namespace
}  // namespace quorex::commands
