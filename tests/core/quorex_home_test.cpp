/*
 * Checks how the home folder is chosen from QUOREX_HOME and how its subfolders are created. The
 * variable belongs to the whole process, so the fixture saves it before each test and puts it back
 * afterwards. The layout tests point it into a temporary folder, which keeps them away from the
 * user's real home.
 */
#include "core/quorex_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

namespace quorex::home {
namespace {

namespace fs = std::filesystem;

class QuorexHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("QUOREX_HOME")) saved_ = old;
  }
  void TearDown() override {
    // An empty optional means the variable was unset, which differs from set but empty: the first
    // falls back to HOME, the second resolves to an empty path.
    if (saved_) {
      setenv("QUOREX_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("QUOREX_HOME");
    }
  }
  std::optional<std::string> saved_;
  testing::TempDir temp_;
};

TEST_F(QuorexHome, ResolvesFromTheEnvironmentExactlyOrFallsBackToTheUserHome) {
  setenv("QUOREX_HOME", "  relative/home ", 1);
  // Neither the spaces nor the relative form is cleaned up: the path is the variable's text as it
  // stands.
  EXPECT_EQ(*resolve_quorex_home(), fs::path("  relative/home "));
  setenv("QUOREX_HOME", "", 1);
  EXPECT_EQ(*resolve_quorex_home(), fs::path(""));
  // The byte FF is never valid in UTF-8, and such a value is treated as if the variable were
  // unset.
  setenv("QUOREX_HOME", "/tmp/\xFF", 1);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(*resolve_quorex_home(), fs::path(home) / ".quorex");
  unsetenv("QUOREX_HOME");
  EXPECT_EQ(*resolve_quorex_home(), fs::path(home) / ".quorex");
}

TEST_F(QuorexHome, LayoutIsCreatedInOrderAndTwiceIsFine) {
  const auto root = temp_.path() / "new" / "home";
  setenv("QUOREX_HOME", root.c_str(), 1);
  ASSERT_TRUE(ensure_quorex_home_layout());
  // The second call meets folders that already exist and must still succeed.
  ASSERT_TRUE(ensure_quorex_home_layout());
  for (const char* name : {"state", "data", "plugins", "themes", "workspaces"}) {
    EXPECT_TRUE(fs::is_directory(root / name)) << name;
  }
}

TEST_F(QuorexHome, AFileInTheWayStopsTheLayoutThere) {
  const auto root = temp_.path() / "home";
  fs::create_directories(root);
  std::ofstream(root / "themes") << "not a folder";
  setenv("QUOREX_HOME", root.c_str(), 1);
  auto result = ensure_quorex_home_layout();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Failed to create themes dir: ")) << result.error();
  EXPECT_TRUE(result.error().ends_with(")")) << result.error();
  // Plugins comes before themes and workspaces after it, so the failure leaves the first in place
  // and the last not created. Nothing already made is rolled back.
  EXPECT_TRUE(fs::is_directory(root / "plugins"));
  EXPECT_FALSE(fs::exists(root / "workspaces"));
}

}  // namespace
}  // namespace quorex::home
