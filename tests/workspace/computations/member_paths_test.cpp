#include "workspace/computations/member_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/home_env.h"

namespace quorex::workspace {
namespace {

namespace fs = std::filesystem;

class MemberPaths : public ::testing::Test {
 protected:
  testing::HomeEnv env;
  fs::path root = env.root() / "w";
  void SetUp() override {
    fs::create_directories(root / "docs");
    std::ofstream(root / "docs" / "a.txt") << "a";
    fs::create_directory_symlink(root, env.root() / "link");
    fs::create_directory_symlink(root / "docs", root / "docs-link");
  }
};

TEST_F(MemberPaths, RelativePathsNormaliseAndNeverEscapeTheRoot) {
  const std::string r = root.native();
  const std::string link = (env.root() / "link").native();
  struct Case {
    std::string path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {r + "/docs/a.txt", "docs/a.txt"},
      {r + "//docs/./a.txt", "docs/a.txt"},
      {r + "/docs/../b.txt", "b.txt"},
      {r + "/a/../../x", std::nullopt},
      {r + "/../w/docs", "docs"},
      {r + "/../w2/docs", std::nullopt},
      {r, std::nullopt},
      {r + "/", std::nullopt},
      {(env.root() / "w2").native(), std::nullopt},
      {link + "/docs/a.txt", "docs/a.txt"},
      {link + "/docs/new.txt", "docs/new.txt"},
      {link + "/../x", std::nullopt},
      {"docs/a.txt", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(workspace_relative_path(root, c.path), c.expected) << c.path;
  EXPECT_EQ(workspace_relative_path(r + "/", r + "/docs"), "docs");
  // A root spelt with a trailing separator names a link below it by the link's own path, never
  // by where the link leads.
  for (const std::string& spelt : {r + "/", r + "//", r + "/./", r + "/docs/../"}) {
    EXPECT_EQ(workspace_relative_bytes(spelt, r + "/docs-link"), "docs-link") << spelt;
    EXPECT_EQ(workspace_relative_bytes(spelt, spelt + "docs-link"), "docs-link") << spelt;
    EXPECT_EQ(workspace_relative_bytes(spelt, r + "/docs/a.txt"), "docs/a.txt") << spelt;
  }
  EXPECT_EQ(workspace_relative_path(link, r + "/docs"), "docs");
  EXPECT_EQ(workspace_relative_bytes(root, root / "caf\xE9"), "caf\xE9");
  EXPECT_EQ(workspace_relative_path(root, root / "caf\xE9"), "caf\xEF\xBF\xBD");
}

TEST_F(MemberPaths, FoldersAndIdentitiesComeFromTheEntryItself) {
  EXPECT_TRUE(observe_entry(root / "docs").is_folder);
  EXPECT_FALSE(observe_entry(root / "docs" / "a.txt").is_folder);
  EXPECT_FALSE(observe_entry(root / "docs-link").is_folder);
  EXPECT_FALSE(observe_entry(root / "none").is_folder);

  struct stat info {};
  ASSERT_EQ(::lstat((root / "docs-link").c_str(), &info), 0);
  EXPECT_EQ(platform_identity(root / "docs-link"),
            "linux:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  EXPECT_NE(platform_identity(root / "docs-link"), platform_identity(root / "docs"));
  EXPECT_EQ(platform_identity(root / "none"), std::nullopt);

  auto before = platform_identity(root / "docs" / "a.txt");
  fs::rename(root / "docs" / "a.txt", root / "b.txt");
  EXPECT_EQ(platform_identity(root / "b.txt"), before);
}

TEST_F(MemberPaths, DirectChildrenAndSameLocations) {
  const std::string r = root.native();
  struct Case {
    std::string folder;
    fs::path path;
    bool expected;
  };
  const Case cases[] = {
      {r + "/", root / "a.txt", true},
      {r + "//", root / "a.txt", true},
      {r, root / "docs" / "a.txt", false},
      {(env.root() / "link").native(), root / "docs", true},
      {r, root, false},
      {"/", "/a", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_direct_child(c.folder, c.path), c.expected) << c.folder << " " << c.path;
  EXPECT_TRUE(same_location("/no/such", "/no/such"));
  EXPECT_FALSE(same_location("/no/such", "/no/such/"));
  EXPECT_TRUE(same_location(r + "/docs", (env.root() / "link" / "docs").native()));
}

}  // namespace
}  // namespace quorex::workspace
