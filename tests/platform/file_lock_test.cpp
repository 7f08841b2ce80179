#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace quorex::platform {
namespace {

TEST(FileLock, SecondHandleIsBusyUntilTheFirstIsReleased) {
  testing::TempDir dir;
  const auto path = dir.path() / "lock";
  {
    auto first = try_lock_exclusive(path);
    ASSERT_TRUE(first);
    auto second = try_lock_exclusive(path);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().busy());

    // Moving the lock keeps it held.
    FileLock moved = *std::move(first);
    EXPECT_FALSE(try_lock_exclusive(path));
  }
  EXPECT_TRUE(try_lock_exclusive(path));
}

TEST(FileLock, ExistingContentIsKeptAndOpenFailuresAreNotBusy) {
  testing::TempDir dir;
  const auto path = dir.path() / "lock";
  std::ofstream(path) << "kept";
  ASSERT_TRUE(try_lock_exclusive(path));
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  EXPECT_EQ(content.str(), "kept");

  auto missing_folder = try_lock_exclusive(dir.path() / "absent" / "lock");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().kind, LockError::Kind::Open);
  EXPECT_EQ(missing_folder.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorex::platform
