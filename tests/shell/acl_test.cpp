/*
 * Checks which window may run which plug-in command, using the capability tables of the
 * application's startup context. tables() builds that context once and hands out its capabilities;
 * check() takes a command key and a window label and gives either the scopes or an error text. The
 * parameterised cases look at the yes or no, the later tests at the scopes and at the label
 * patterns themselves.
 */
#include "shell/acl.h"

#include <gtest/gtest.h>

#include "lib/startup_context.h"

namespace quorex::shell {
namespace {

const CapabilityTables& tables() {
  // The context is static because the returned reference points into it.
  static const StartupContext context = *lib::build_startup_context(AssetTable{});
  return context.capabilities;
}

struct AclCase {
  std::string key;
  std::string label;
  bool allowed;
};

class Capabilities : public ::testing::TestWithParam<AclCase> {};

TEST_P(Capabilities, DecideByCommandAndWindowLabel) {
  const auto& c = GetParam();
  auto access = tables().check(c.key, c.label);
  EXPECT_EQ(access.has_value(), c.allowed);
  if (!c.allowed) {
    EXPECT_EQ(access.error(), "Command " + c.key + " not allowed by ACL");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Capabilities,
    ::testing::Values(AclCase{"plugin:window|minimize", "window-7a2c0f0e-8d5e-4f4b-9d86-7b7d8f3d3c11", true},
                      AclCase{"plugin:window|minimize", "main", true},
                      AclCase{"plugin:window|minimize", "main2", false},
                      AclCase{"plugin:window|show", "main", false},
                      AclCase{"plugin:window|show", "quorex-settings", false},
                      AclCase{"plugin:store|load", "quorex-settings", true},
                      AclCase{"plugin:store|load", "quorex-author", true},
                      AclCase{"plugin:os|hostname", "main", false},
                      AclCase{"plugin:event|listen", "window-", true},
                      AclCase{"plugin:event|listen", "Main", false}));

// The cases above register as Cases/Capabilities, so a plain test may share the name Capabilities.
TEST(Capabilities, OpenerCarriesItsScopes) {
  auto open_url = tables().check("plugin:opener|open_url", "main");
  ASSERT_TRUE(open_url);
  ASSERT_EQ(open_url->command_scopes.size(), 1u);
  EXPECT_EQ(open_url->command_scopes[0]->allow.size(), 2u);
  ASSERT_NE(open_url->global_scope, nullptr);
  EXPECT_EQ(open_url->global_scope->allow.size(), 4u);
  auto open_path = tables().check("plugin:opener|open_path", "main");
  ASSERT_TRUE(open_path);
  ASSERT_EQ(open_path->command_scopes.size(), 1u);
  EXPECT_EQ(open_path->command_scopes[0]->allow[0], (nlohmann::json{{"path", "**"}}));
  auto emit = tables().check("plugin:event|emit", "main");
  ASSERT_TRUE(emit);
  EXPECT_TRUE(emit->command_scopes.empty());
  // A command without a global scope gives a null pointer, not an empty scope, so test it before
  // use.
  EXPECT_EQ(emit->global_scope, nullptr);
}

TEST(Capabilities, GlobMatchesWholeLabels) {
  EXPECT_TRUE(glob_match("window-*", "window-abc"));
  EXPECT_TRUE(glob_match("window-*", "window-"));
  EXPECT_FALSE(glob_match("window-*", "xwindow-abc"));
  // The first star takes xx and the second yb; a matcher that stops at the first b would leave one
  // b over and fail.
  EXPECT_TRUE(glob_match("*a*b", "xxaybb"));
  EXPECT_FALSE(glob_match("main", "main2"));
}

}  // namespace
}  // namespace quorex::shell
