#include "workspace/computations/default_status_options.h"

#include <gtest/gtest.h>

#include "core/uuid.h"
#include "support/home_env.h"

namespace quorex::workspace {
namespace {

TEST(DefaultStatusOptions, ThreeFixedOptionsWithFreshIds) {
  testing::HomeEnv env;
  auto first = default_status_options();
  auto second = default_status_options();
  ASSERT_EQ(first.size(), 3u);
  const char* labels[] = {"Not Started", "In Progress", "Done"};
  const OptionThemeColor colors[] = {OptionThemeColor::Gray, OptionThemeColor::Yellow, OptionThemeColor::Green};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i].value, labels[i]);
    EXPECT_EQ(first[i].color, OptionColor(option_color::Theme{colors[i]}));
    EXPECT_EQ(first[i].icon, std::nullopt);
    EXPECT_EQ(first[i].sortOrder, static_cast<std::int32_t>(i));
    EXPECT_TRUE(quorex::parse_uuid(first[i].id));
    EXPECT_NE(first[i].id, second[i].id);
  }
}

}  // namespace
}  // namespace quorex::workspace
