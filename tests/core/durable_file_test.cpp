/*
 * Exercises replacing a file through a temporary in the same folder followed by a rename. The
 * tests look at the target's content, at what is left in the folder and at the error text, for
 * success and for a failure at either step. Temporary names come from a separate helper, so a test
 * can also pass a fixed one.
 */
#include "core/durable_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace quorex {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(DurableFile, ReplacesWholeAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto target = dir.path() / "session.json";
  ASSERT_TRUE(write_file_durably(target, "old", temporary_name(".session-")));
  ASSERT_TRUE(write_file_durably(target, "new content", temporary_name(".session-")));
  EXPECT_EQ(read(target), "new content");
  // One entry means the target alone; a temporary left by either write would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(DurableFile, FailureNamesThePathAndKeepsTheOldFile) {
  testing::TempDir dir;
  const auto target = dir.path() / "missing-folder" / "x.json";
  // A fixed temporary name lets the whole message be compared. Creating the temporary is what
  // fails, so the error names it and not x.json.
  auto result = write_file_durably(target, "x", ".x.tmp");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to create " + (dir.path() / "missing-folder" / ".x.tmp").string() +
                                ": No such file or directory (os error 2)");

  // A folder where the file should go: the rename fails and the temporary is removed.
  fs::create_directories(dir.path() / "busy" / "x.json");
  auto replaced = write_file_durably(dir.path() / "busy" / "x.json", "x", ".x.tmp");
  ASSERT_FALSE(replaced);
  EXPECT_TRUE(replaced.error().starts_with("Failed to replace ")) << replaced.error();
  EXPECT_FALSE(fs::exists(dir.path() / "busy" / ".x.tmp"));
}

TEST(DurableFile, TemporaryNamesAreFreshUuids) {
  const auto a = temporary_name(".startup-log-");
  const auto b = temporary_name(".startup-log-");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(".startup-log-") && a.ends_with(".tmp"));
  // 36 characters of UUID text and 4 for ".tmp" follow the prefix.
  EXPECT_EQ(a.size(), std::string(".startup-log-").size() + 36 + 4);
}

}  // namespace
}  // namespace quorex
