/*
 * Exercises loading and saving config.toml on a real file system. Tests put text in the file
 * through the fixture, call load_app_config or save_app_config, and then look at the returned
 * record or error, the bytes left in the file and the names left in its directory. Together they
 * hold saving to these rules: a file that does not load is left as it was, comments and unknown
 * keys survive, and simultaneous saves do not mix.
 */
#include "services/preferences/config_store.h"

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/read_file.h"
#include "support/home_env.h"

namespace quorex::preferences {
namespace {

class ConfigStore : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return env_.home() / "config.toml"; }
  // Creates the directory first because an ofstream does not, and home does not exist until
  // something makes it. The temporary stream closes at the end of the statement, so the text is on
  // disk before the next call reads it.
  void write(std::string_view text) {
    std::filesystem::create_directories(env_.home());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string content() const { return read_whole_file(file()).value_or("<missing>"); }
  // Sorted because directory iteration has no fixed order. Home must exist, or the iterator
  // throws.
  std::vector<std::string> names_in_home() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(env_.home())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Googletest builds a new fixture for each test, so each one gets its own HomeEnv object.
  testing::HomeEnv env_;
};

TEST_F(ConfigStore, AMissingFileLoadsAsTheDefaultsAndIsNotCreated) {
  EXPECT_EQ(*config_file_path(), file());
  auto config = load_app_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(*encode_app_config_reply(*config), *encode_app_config_reply(default_app_config()));
  // Loading must not have side effects: even the directory is still absent.
  EXPECT_FALSE(std::filesystem::exists(env_.home()));
}

TEST_F(ConfigStore, TheFirstSaveCreatesHomeAndAFileThatLoadsBackTheRecord) {
  AppConfig config;
  // Saving writes the current version, 4, whatever the record says, so the expected record is
  // changed to 4 before the comparison below.
  config.schema_version = 2;
  config.appearance.ui_zoom = 1.25;
  config.explorer.view_mode = ExplorerViewMode::masonry;
  config.double_click_overrides = {{"png", "system"}, {"jpg", "app:/usr/bin/eog"}};
  ASSERT_TRUE(save_app_config(config));
  EXPECT_TRUE(content().starts_with(std::string(new_config_header()) + "\nschema_version = 4\n")) << content();
  auto loaded = load_app_config();
  ASSERT_TRUE(loaded) << loaded.error();
  config.schema_version = 4;
  EXPECT_EQ(*encode_app_config_reply(*loaded), *encode_app_config_reply(config));
  // No temporary file may remain after a successful save.
  EXPECT_EQ(names_in_home(), std::vector<std::string>{"config.toml"});
}

TEST_F(ConfigStore, AFileThatDoesNotLoadIsKeptAndTheSaveRefused) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The wording separates text that is not TOML from TOML that does not load, such as a quality of
  // 300 or a version above 4. The second and third messages include the load error itself.
  const std::vector<Case> cases = {
      {"[layout\nfile_list_width = 1\n", "Existing config.toml is not valid TOML: TOML parse error at line 1, column "},
      {"# mine\n[thumbnails]\nquality = 300\n",
       "Existing config.toml was left unchanged because it does not load: TOML parse error at line 3, column 11\n"},
      {"schema_version = 5\n[layout]\nfile_list_width = 1\n",
       "Existing config.toml was left unchanged because it does not load: Config schema version 5 is newer than this "
       "build supports (4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    auto load = load_app_config();
    ASSERT_FALSE(load);
    auto save = save_app_config(default_app_config());
    ASSERT_FALSE(save);
    EXPECT_TRUE(save.error().starts_with(c.message)) << save.error();
    // The file must be byte for byte what it was, so a user can still repair it by hand.
    EXPECT_EQ(content(), c.text);
    EXPECT_EQ(names_in_home(), std::vector<std::string>{"config.toml"});
  }
}

TEST_F(ConfigStore, LoadFailuresCarryTheirPrefix) {
  write("[explorer]\nview_mode = \"Details\"\n");
  EXPECT_TRUE(load_app_config().error().starts_with("Failed to parse config.toml: TOML parse error at line 2, column 13\n"));
  std::filesystem::remove(file());
  // A directory in place of the file exists but cannot be read as text, which must be an error and
  // not be taken for a missing file that yields defaults.
  std::filesystem::create_directories(file());
  auto unreadable = load_app_config();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("Failed to read config: ")) << unreadable.error();
  EXPECT_TRUE(save_app_config(default_app_config()).error().starts_with("Failed to read existing config: "));
}

TEST_F(ConfigStore, AnOlderVersionIsSavedAsFourKeepingEverythingElse) {
  write("schema_version = 2 # old\n[explorer]\nview_mode = 'grid'\n");
  auto config = load_app_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->schema_version, 2u);
  ASSERT_TRUE(save_app_config(*config));
  // The edit is made in place: the version changes while its comment stays. The view mode is
  // rewritten because grid was loaded as thumbnails.
  EXPECT_TRUE(content().starts_with("schema_version = 4 # old\n[explorer]\nview_mode = \"thumbnails\"\n")) << content();
}

TEST_F(ConfigStore, ARecordTomlCannotHoldIsRefusedBeforeAnythingIsWritten) {
  write("# untouched\n");
  AppConfig config;
  // The number is 2^64 - 1, while a TOML integer is signed and ends at 2^63 - 1.
  config.pathbar = json::Value::parse(R"({"items":[18446744073709551615]})");
  auto save = save_app_config(config);
  ASSERT_FALSE(save);
  EXPECT_EQ(save.error(), "Serialize: integer `18446744073709551615` is out of range for a TOML integer");
  EXPECT_EQ(content(), "# untouched\n");
}

TEST_F(ConfigStore, NullsInsideFreeFormValuesAreLeftOut) {
  AppConfig config;
  // TOML has no null, so null members and null list elements are dropped: items goes from two
  // elements to one.
  config.pathbar = json::Value::parse(R"({"version":3,"icon":null,"items":[{"id":"a","label":null},null]})");
  ASSERT_TRUE(save_app_config(config));
  EXPECT_EQ(load_app_config()->pathbar->dump(), R"({"items":[{"id":"a"}],"version":3})");
}

TEST_F(ConfigStore, APathBarTheRecordLeavesOutStaysInTheFile) {
  write("[pathbar]\nversion = 3 # mine\nwhen = 1979-05-27\n");
  auto config = load_app_config();
  ASSERT_TRUE(config) << config.error();
  AppConfig without = *config;
  // An absent path bar means leave the file's table alone, not delete it.
  without.pathbar.reset();
  ASSERT_TRUE(save_app_config(without));
  EXPECT_NE(content().find("\n[pathbar]\nversion = 3 # mine\nwhen = 1979-05-27\n"), std::string::npos) << content();
  // Here the record does carry the path bar, with its date in JSON form. Saving must still leave
  // the bare date and the comment as they were.
  ASSERT_TRUE(save_app_config(*config));
  EXPECT_NE(content().find("\n[pathbar]\nversion = 3 # mine\nwhen = 1979-05-27\n"), std::string::npos) << content();
  EXPECT_EQ(load_app_config()->pathbar, config->pathbar);
}

TEST_F(ConfigStore, ALeftOverTemporaryFileDoesNotBlockSaving) {
  write("");
  std::ofstream(env_.home() / "config.toml.tmp") << "stale";
  ASSERT_TRUE(save_app_config(default_app_config()));
  EXPECT_TRUE(load_app_config());
}

TEST_F(ConfigStore, SavesFromManyThreadsNeverInterleave) {
  write("# mine\nunknown = 1\n");
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([t] {
      for (std::uint32_t i = 0; i < 10; ++i) {
        AppConfig config;
        // Both widths get the same number, and each save has its own: thread 3 in round 7 writes
        // 307. Unequal widths at the end would therefore mean that two saves were mixed.
        config.layout.file_list_width = t * 100 + i;
        config.layout.preview_pane_width = t * 100 + i;
        ASSERT_TRUE(save_app_config(config));
      }
    });
  }
  // All threads must finish before the file is read, and destroying a thread that was not joined
  // would end the program.
  for (auto& thread : threads) thread.join();
  auto config = load_app_config();
  ASSERT_TRUE(config) << config.error();
  // Which save comes last is not fixed, so the test compares the widths with each other and not
  // with a number.
  EXPECT_EQ(config->layout.file_list_width, config->layout.preview_pane_width);
  EXPECT_TRUE(content().starts_with("# mine\nunknown = 1\n")) << content();
  EXPECT_EQ(names_in_home(), std::vector<std::string>{"config.toml"});
}

}  // namespace
}  // namespace quorex::preferences
