/*
 * Checks the naming rules for plug-in ids and for the files an install may write. Each table pairs
 * accepted names with near misses, and refusals are compared by their full message, so the tests
 * also fix which rule answers first and how the refused name is quoted.
 */
#include "services/plugins/plugin_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quorex::services::plugins {
namespace {

TEST(PluginRules, IdsFollowTheVendorDotNameRule) {
  // The pairs mark the edges: a.bc is accepted but a.b is too short after the dot, and a hyphen
  // may stand inside the second part but not at its ends nor in the first part.
  for (const char* id : {"a.bc", "acme.theme-pack2", "a1.b2", "x.y-z"}) EXPECT_TRUE(is_valid_plugin_id(id)) << id;
  // The id with a line break at its end guards against a match that stops before the final
  // newline.
  for (const char* id : {"a.b", "Acme.tool", "acme.tool-", "acme.my_tool", "acme.tool.extra", "acme", "1acme.tool",
                         ".tool", "acme.", "acme.1tool", "acme.tool\n", "", "acme.-tool", "ac-me.tool"}) {
    EXPECT_FALSE(is_valid_plugin_id(id)) << id;
    EXPECT_EQ(validate_plugin_id(id).error(), "Invalid plugin id format: " + std::string(id)) << id;
  }
}

TEST(PluginRules, RefusedIdIsShownCutToSixtyFourCharacters) {
  const std::string id(100, 'X');
  EXPECT_EQ(validate_plugin_id(id).error(), "Invalid plugin id format: " + std::string(64, 'X'));
  // Characters, not bytes: 70 two-byte letters keep 64 letters whole.
  std::string umlauts;
  // Each letter takes two bytes, so the input is 140 bytes and the 64 letters kept are 128.
  // Cutting at 64 bytes would leave just 32 letters.
  for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(validate_plugin_id(umlauts).error(), "Invalid plugin id format: " + umlauts.substr(0, 128));
}

TEST(PluginRules, InstallFileNamesAreTheAssetTableOnly) {
  const std::string not_allowed =
      "Install filename not allowed (must be one of [\"manifest.json\", \"main.js\", \"styles.css\"] or "
      "themes/<slug>/theme.json|theme.css): ";
  struct Case {
    std::string name;
    std::string error;  // empty: allowed
  };
  // The three kinds of message show the order of the checks. Names with "..", a leading slash or a
  // wrong shape fail first, so themes/../theme.css never gets as far as the slug rule. Next come
  // the slug rules for themes/<slug>/ names, and a plain name that passes those checks is last
  // held against the allowed list.
  const Case cases[] = {
      {"manifest.json", ""},
      {"main.js", ""},
      {"styles.css", ""},
      {"themes/dark/theme.css", ""},
      {"themes/Dark_1-a/theme.json", ""},
      {"", "Invalid install filename: "},
      {"../main.js", "Invalid install filename: ../main.js"},
      {"main..js", "Invalid install filename: main..js"},
      {"themes/../theme.css", "Invalid install filename: themes/../theme.css"},
      {"/main.js", "Invalid install filename: /main.js"},
      {"/etc/passwd", "Invalid install filename: /etc/passwd"},
      {"a\\main.js", "Invalid install filename: a\\main.js"},
      {"themes/dark/other.css", "Invalid install filename: themes/dark/other.css"},
      {"themes/dark/extra/theme.css", "Invalid install filename: themes/dark/extra/theme.css"},
      {"./main.js", "Invalid install filename: ./main.js"},
      {"themes//theme.css", "Invalid theme slug: "},
      {"themes/a\\b/theme.css", "Invalid theme slug: a\\b"},
      {"themes/d\xC3\xA4rk/theme.css", "Invalid theme slug characters: d\xC3\xA4rk"},
      {"themes/da rk/theme.json", "Invalid theme slug characters: da rk"},
      {"Main.js", not_allowed + "Main.js"},
      {"index.js", not_allowed + "index.js"},
      {"theme.css", not_allowed + "theme.css"},
      {"README.md", not_allowed + "README.md"},
  };
  for (const auto& c : cases) {
    auto checked = validate_install_filename(c.name);
    if (c.error.empty()) {
      // The text after << is evaluated only when the check fails, so error() is not asked of a
      // success.
      EXPECT_TRUE(checked) << c.name << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace quorex::services::plugins
