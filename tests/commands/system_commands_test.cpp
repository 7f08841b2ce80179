/*
 * Checks the order in which font families are listed, and that the author commands refuse until
 * their development forms are installed.
 */
#include "commands/system_commands.h"

#include <gtest/gtest.h>

#include "commands/development/author_commands.h"
#include "support/test_app.h"

namespace quorex::commands {
namespace {

using Names = std::vector<std::string>;

TEST(SystemFonts, SortedByLowerCaseKeyKeepingSystemOrderForEqualKeys) {
  // The two spellings of Arial have the same lower-case key, so they keep the order of the input.
  EXPECT_EQ(sort_font_families({"Segoe UI", "arial", "Arial"}), (Names{"arial", "Arial", "Segoe UI"}));
  // A key that is the beginning of another sorts first, so Calibri precedes Calibri Light.
  EXPECT_EQ(sort_font_families({"Cambria", "Calibri Light", "Calibri"}), (Names{"Calibri", "Calibri Light", "Cambria"}));
  EXPECT_EQ(sort_font_families({"Noto", "Noto"}), (Names{"Noto", "Noto"}));
  // In UTF-8 an accented É starts with a byte above the ASCII letters, so it sorts after Zeta.
  EXPECT_EQ(sort_font_families({"Zeta", "ÉCOLE", "école", "Alpha"}), (Names{"Alpha", "Zeta", "ÉCOLE", "école"}));
  EXPECT_EQ(sort_font_families({}), Names{});
}

TEST(ContentAuthor, WithoutTheDevelopmentFormsEveryAuthorCommandRefusesAndWithThemTheyAnswer) {
  testing::TestApp test;
  (void)test.windows().create({.label = "main"});
  EXPECT_EQ(testing::shown(test.call_json("open_author_window_cmd", "{}")),
            "error: Content author is only available in debug builds");
  EXPECT_EQ(testing::shown(test.call_json("get_author_project_root_cmd", "{}")),
            "error: Author project root is only available in debug builds");
  EXPECT_EQ(testing::shown(test.call_json("resolve_author_path_cmd", R"({"root":"/tmp","relative":"a"})")),
            "error: Author path resolution is only available in debug builds");
  EXPECT_EQ(testing::shown(test.call_json("reload_main_window_cmd", "{}")),
            "error: Reload main window is only available in debug builds");
  // This command does not refuse: it answers false although a window labelled main was created
  // above.
  EXPECT_EQ(testing::shown(test.call_json("has_main_window_cmd", "{}")), "false");
  EXPECT_FALSE(test.windows().exists("quorex-author"));

  // The development entry point installs its forms.
  install_development_commands(&development::author_command_forms());
  EXPECT_EQ(testing::shown(test.call_json("get_author_project_root_cmd", "{}")),
            nlohmann::json(development::author_project_root().value()).dump());
  EXPECT_EQ(testing::shown(test.call_json("open_author_window_cmd", "{}")), "null");
  EXPECT_TRUE(test.windows().exists("quorex-author"));
  // The forms are installed through a free function and not in the TestApp, so they are taken out
  // again to keep them from reaching later tests.
  install_development_commands(nullptr);
}

}  // namespace
}  // namespace quorex::commands
