#include "shell/gtk/gtk_windows.h"

#include <gtest/gtest.h>

namespace quorex::shell {
namespace {

TEST(InitScriptPatterns, CoverOurPagesButNeverTheLocalFileRoute) {
  // WebKit matches user-script patterns on scheme, host and path: one with a port matches nothing.
  const auto patterns = init_script_patterns("http://127.0.0.1:43117");
  EXPECT_EQ(patterns.allow, "http://127.0.0.1/*");
  EXPECT_EQ(patterns.block, "http://127.0.0.1/__quorex/asset/*");
}

}  // namespace
}  // namespace quorex::shell
