#include "core/descriptor_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace quorex {
namespace {

namespace fs = std::filesystem;

TEST(DescriptorName, ANameThroughAHeldDescriptorIsTheItemsOwnName) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "notes");
  const std::string notes = fs::canonical(dir.path() / "notes").string();
  const int fd = ::open(notes.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string held = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
  struct Case {
    std::string path, expected;
  };
  const Case cases[] = {
      {held, notes},
      {held + "/a.txt", notes + "/a.txt"},
      {notes + "/a.txt", notes + "/a.txt"},
      // Only this process's own descriptors stand for a name.
      {"/proc/self/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)},
      {"/proc/1/fd/3/x", "/proc/1/fd/3/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(name_behind_descriptor(c.path), c.expected) << c.path;
  // The descriptor keeps the item when it is renamed: the key follows the item, not the old name.
  fs::rename(notes, notes + "-moved");
  EXPECT_EQ(name_behind_descriptor(held + "/a.txt"), notes + "-moved/a.txt");
  ::close(fd);
}

}  // namespace
}  // namespace quorex
