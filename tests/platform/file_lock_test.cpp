/*
 * Tests an exclusive lock on a file, within one process and against a forked child. The lock is
 * held by a FileLock object and given up when that is destroyed, so the blocks in these tests
 * decide how long it lasts. Errors separate a lock that is taken from a file that cannot be
 * opened.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // The same process is refused too, so the lock belongs to the handle and not to the process.
    auto second = try_lock_exclusive(path);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().busy());

    // Moving the lock keeps it held.
    FileLock moved = *std::move(first);
    EXPECT_FALSE(try_lock_exclusive(path));
  }
  EXPECT_TRUE(try_lock_exclusive(path));
}

// The exit status of a child process that tries the lock: 0 busy, 1 taken, 2 failed.
int lock_attempt_in_child(const std::filesystem::path& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Leaving through _exit skips the exit handlers and the buffered output that the child
    // inherited from the test program.
    auto lock = try_lock_exclusive(path);
    ::_exit(lock ? 1 : lock.error().busy() ? 0 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives -1, which matches none of the three codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileLock, ExcludesOtherProcesses) {
  testing::TempDir dir;
  const auto path = dir.path() / "lock";
  {
    auto held = try_lock_exclusive(path);
    ASSERT_TRUE(held);
    EXPECT_EQ(lock_attempt_in_child(path), 0);
  }
  EXPECT_EQ(lock_attempt_in_child(path), 1);
}

TEST(FileLock, ExistingContentIsKeptAndOpenFailuresAreNotBusy) {
  testing::TempDir dir;
  const auto path = dir.path() / "lock";
  std::ofstream(path) << "kept";
  ASSERT_TRUE(try_lock_exclusive(path));
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  EXPECT_EQ(content.str(), "kept");

  // Locking creates a missing file, as the tests above rely on, but not a missing parent folder.
  auto missing_folder = try_lock_exclusive(dir.path() / "absent" / "lock");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().kind, LockError::Kind::Open);
  EXPECT_EQ(missing_folder.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorex::platform
