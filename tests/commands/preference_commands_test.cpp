/*
 * Exercises the commands that read, save and reveal config.toml, using a temporary home and a sink
 * that records emitted events. Tests put file text in place, call a command, then compare the
 * reply, the bytes on disk and the events. Together they pin down that reading creates no file,
 * that saving keeps the user's comments and announces the change once, and that a refused save
 * alters nothing.
 */
#include "commands/preference_commands.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "core/read_file.h"
#include "services/preferences/config_store.h"
#include "support/home_env.h"
#include "support/no_desktop_handlers.h"
#include "support/recording_sink.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using testing::RecordingSink;
using testing::shown;

class PreferenceCommands : public ::testing::Test {
 protected:
  // The sink is handed over as a plain pointer, so it is declared before app_ and is destroyed
  // after it.
  PreferenceCommands() { app_.app().set_events(&sink_); }
  std::filesystem::path file() const { return env_.home() / "config.toml"; }
  // Replaces the whole file, creating the home folder first because opening the stream would not
  // create it.
  void write(std::string_view text) {
    std::filesystem::create_directories(env_.home());
    std::ofstream(file(), std::ios::binary) << text;
  }
  // The fallback text makes an absent file differ from an empty one in the comparisons.
  std::string content() const { return read_whole_file(file()).value_or("<missing>"); }

  testing::HomeEnv env_;
  RecordingSink sink_;
  testing::TestApp app_;
};

TEST_F(PreferenceCommands, GetAnswersTheDefaultsWithoutAFileAndThePathEitherWay) {
  auto reply = app_.call_json("get_config_cmd", "{}");
  EXPECT_EQ(shown(reply), *preferences::encode_app_config_reply(preferences::default_app_config()));
  EXPECT_EQ(shown(app_.call_json("get_config_path_cmd", "{}")), "\"" + file().string() + "\"");
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(PreferenceCommands, GetAnswersTheLoadFailure) {
  write("schema_version = 5\n");
  EXPECT_EQ(shown(app_.call_json("get_config_cmd", "{}")),
            "error: Config schema version 5 is newer than this build supports (4)");
}

TEST_F(PreferenceCommands, SetSavesThenTellsEveryWindowOnce) {
  ASSERT_TRUE(app_.windows().create(shell::WindowOptions{.label = "main"}));
  // The comments and the old zoom value are there to be found again after saving: 1.0 must become
  // 1.25 in place, with both comments intact and schema_version added above the table.
  write("# mine\n[appearance]\nui_zoom = 1.0 # zoom\n");
  auto reply = app_.call_json("set_config_cmd",
                              R"({"cfg":{"appearance":{"ui_zoom":1.25,"window_transparency":true},)"
                              R"("double_click_overrides":{"png":"system","jpg":"system"}}})");
  EXPECT_EQ(shown(reply), "null");
  EXPECT_EQ(sink_.events(), std::vector<std::string>{"quorex-preferences-changed null"});
  EXPECT_TRUE(content().starts_with("# mine\nschema_version = 4\n\n[appearance]\nui_zoom = 1.25 # zoom\n")) << content();
  auto again = *json::parse(app_.call_json("get_config_cmd", "{}").text);
  EXPECT_EQ(again["appearance"]["ui_zoom"], 1.25);
  // The overrides were sent as png then jpg and come back sorted by key.
  EXPECT_EQ(again["double_click_overrides"].dump(), R"({"jpg":"system","png":"system"})");
}

TEST_F(PreferenceCommands, ARefusedArgumentOrSaveWritesNothingAndTellsNoOne) {
  // 300 does not fit an unsigned byte, whose largest value is 255, so binding fails before a file
  // is created.
  EXPECT_EQ(shown(app_.call_json("set_config_cmd", R"({"cfg":{"thumbnails":{"quality":300}}})")),
            "error: invalid args `cfg` for command `set_config_cmd`: invalid value: integer `300`, expected u8");
  EXPECT_EQ(shown(app_.call_json("set_config_cmd", "{}")),
            "error: invalid args `cfg` for command `set_config_cmd`: command set_config_cmd missing required key cfg");
  EXPECT_FALSE(std::filesystem::exists(file()));

  write("[explorer]\nview_mode = \"list\"\nshow_hidden_files = true\n");
  auto reply = app_.call_json("set_config_cmd", R"({"cfg":{}})");
  EXPECT_TRUE(shown(reply).starts_with(
      "error: Existing config.toml was left unchanged because it does not load: TOML parse error at line 2"))
      << shown(reply);
  EXPECT_EQ(content(), "[explorer]\nview_mode = \"list\"\nshow_hidden_files = true\n");
  EXPECT_TRUE(sink_.events().empty());
}

TEST_F(PreferenceCommands, RevealWritesTheDefaultsOnlyWhenTheFileIsMissing) {
  // The replies to both reveal calls are discarded, so the test judges the command by what it
  // leaves on disk.
  testing::NoDesktopHandlers no_handlers(env_.root() / "no-applications");
  (void)app_.call_json("reveal_config_file_cmd", "{}");
  EXPECT_TRUE(content().starts_with(std::string(preferences::new_config_header()))) << content();
  EXPECT_TRUE(std::filesystem::is_directory(env_.home() / "workspaces"));

  // Text that is not valid TOML shows that an existing file is left alone whether or not it
  // parses.
  write("not = [valid\n");
  (void)app_.call_json("reveal_config_file_cmd", "{}");
  EXPECT_EQ(content(), "not = [valid\n");
}

}  // namespace
}  // namespace quorex::commands
