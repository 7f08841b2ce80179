#include "services/media/image_codec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;

TEST(ImageCodec, EmptyFilesAndPipesAreRefusedBeforeAnyLoaderReadsThem) {
  testing::TempDir dir;
  for (const char* name : {"empty.webp", "empty.png", "empty.jpg", "empty.tif", "empty.gif", "empty.bmp"}) {
    SCOPED_TRACE(name);
    const fs::path path = dir.path() / name;
    std::ofstream(path).close();
    auto opened = open_image_by_extension(path.string());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "The image file is empty: " + path.string());
  }
  const fs::path pipe = dir.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto opened = open_image_by_extension(pipe.string());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Not a regular file: " + pipe.string());
}

}  // namespace
}  // namespace quorex::media
