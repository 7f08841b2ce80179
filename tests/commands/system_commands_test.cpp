#include "commands/system_commands.h"

#include <gtest/gtest.h>

namespace quorex::commands {
namespace {

using Names = std::vector<std::string>;

TEST(SystemFonts, SortedByLowerCaseKeyKeepingSystemOrderForEqualKeys) {
  EXPECT_EQ(sort_font_families({"Segoe UI", "arial", "Arial"}), (Names{"arial", "Arial", "Segoe UI"}));
  EXPECT_EQ(sort_font_families({"Cambria", "Calibri Light", "Calibri"}), (Names{"Calibri", "Calibri Light", "Cambria"}));
  EXPECT_EQ(sort_font_families({"Noto", "Noto"}), (Names{"Noto", "Noto"}));
  EXPECT_EQ(sort_font_families({"Zeta", "ÉCOLE", "école", "Alpha"}), (Names{"Alpha", "Zeta", "ÉCOLE", "école"}));
  EXPECT_EQ(sort_font_families({}), Names{});
}

}  // namespace
}  // namespace quorex::commands
