#include "core/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "core/io_error.h"
#include "support/fifo.h"
#include "support/temp_dir.h"

namespace quorex {
namespace {

using namespace std::chrono_literals;

std::string read_outcome(const std::filesystem::path& path, std::size_t limit = kWholeFileReadLimit) {
  auto bytes = read_file_bytes(path, limit);
  return bytes ? "bytes: " + *bytes : "error: " + io_error_text(bytes.error());
}

TEST(FileBytes, AnythingButARegularFileIsRefusedWithoutWaiting) {
  testing::TempDir dir;
  testing::Fifo fifo(dir.path() / "pipe");
  struct Case {
    std::filesystem::path path;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {fifo.path(), "error: not a regular file (a named pipe)"},
      {"/dev/zero", "error: not a regular file (a character device)"},
      {"/dev/null", "error: not a regular file (a character device)"},
  };
  for (const auto& c : cases) {
    std::string outcome;
    EXPECT_TRUE(testing::finishes_within(fifo, [&] { outcome = read_outcome(c.path); }, 5s)) << c.path;
    EXPECT_EQ(outcome, c.outcome) << c.path;
    auto octets = read_file_octets(c.path, 64);
    ASSERT_FALSE(octets) << c.path;
    EXPECT_EQ(io_error_text(octets.error()), c.outcome.substr(7)) << c.path;
  }
  // A folder still fails in its read, with the system's text.
  EXPECT_EQ(read_outcome(dir.path()), "error: Is a directory (os error 21)");
}

TEST(FileBytes, WholeReadsStopAtTheirLimit) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "four") << "abcd";
  EXPECT_EQ(read_outcome(dir.path() / "four", 4), "bytes: abcd");
  EXPECT_EQ(read_outcome(dir.path() / "four", 3), "error: file is larger than the read limit");

  // Past the real limit by its length alone: refused before a byte is read.
  const auto huge = dir.path() / "huge";
  std::ofstream(huge).close();
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kWholeFileReadLimit) + 1), 0);
  EXPECT_EQ(read_outcome(huge), "error: file is larger than the read limit of 512 MiB");

  // A file whose length says nothing (procfs) is cut off as it passes the limit.
  EXPECT_EQ(read_outcome("/proc/self/maps", 16), "error: file is larger than the read limit");
  auto maps = read_file_bytes("/proc/self/maps");
  ASSERT_TRUE(maps);
  EXPECT_FALSE(maps->empty());
}

}  // namespace
}  // namespace quorex
