#include "shell/spooled_body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace quorex::shell {
namespace {

namespace fs = std::filesystem;

bool holds_nothing(const fs::path& folder) { return fs::directory_iterator(folder) == fs::directory_iterator(); }

TEST(SpooledBody, ABodyBeingStreamedIsNotNamedInTheTargetFolder) {
  testing::TempDir dir;
  boost::asio::thread_pool pool(1);
  {
    SpooledBody body(SpoolPlace{dir.path().string(), "big.bin", "autosave"}, pool);
    body.append(std::string(1 << 20, 'a'));
    ASSERT_FALSE(body.failure());
    // A process killed now leaves nothing beside the target.
    EXPECT_TRUE(holds_nothing(dir.path()));
    std::ifstream in(body.path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).size(), std::size_t{1} << 20);
  }
  pool.join();
  EXPECT_TRUE(holds_nothing(dir.path()));
}

}  // namespace
}  // namespace quorex::shell
