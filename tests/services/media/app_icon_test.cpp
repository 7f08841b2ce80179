/*
 * Checks app_icon_thumbnail and trim_transparent_border against a small icon theme written to
 * disk. The fixture writes PNG icons with known transparent borders into a temporary data
 * directory, so the size of a returned picture tells which icon was picked and how much was
 * trimmed. Thumbnails go through an artifact cache opened after the theme is written, and the
 * tests read them back by the returned path.
 */
#include "services/media/app_icon.h"

#include <gtest/gtest.h>

#include <fstream>

#include "artifact_cache/artifact_cache.h"
#include "services/media/image_codec.h"
#include "services/media/media_fixture.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;

// A square RGBA icon whose `border` pixels on every side are transparent.
void write_icon(const fs::path& path, std::uint32_t side, std::uint32_t border) {
  // The zero fill makes the border transparent. The bounds are unsigned, so the border must stay
  // below half the side: side 48 with border 12 paints rows and columns 12 to 35, a 24 by 24
  // square.
  std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4, 0);
  for (std::uint32_t y = border; y < side - border; ++y) {
    for (std::uint32_t x = border; x < side - border; ++x) {
      auto* px = &rgba[(std::size_t(y) * side + x) * 4];
      px[0] = 200;
      px[3] = 255;
    }
  }
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // a lookup reads it.
  std::ofstream(path, std::ios::binary) << *encode_image(*image_from_rgba(rgba, side, side), {.format = EncodeFormat::Png});
}

TEST(AppIconTrim, KeepsTheSmallestRectangleOfVisiblePixels) {
  std::vector<std::uint8_t> rgba(10 * 6 * 4, 0);
  EXPECT_EQ(trim_transparent_border(rgba, 10, 6), (Rect{0, 0, 10, 6}));  // nothing visible: kept whole
  // The index is (y * width + x) * 4 + 3, the alpha byte. Visible pixels at (3, 2) and (7, 4) span
  // columns 3 to 7 and rows 2 to 4, hence width 5 and height 3.
  rgba[(2 * 10 + 3) * 4 + 3] = 9;
  rgba[(4 * 10 + 7) * 4 + 3] = 255;
  rgba[(5 * 10 + 9) * 4 + 3] = 8;  // not above 8
  EXPECT_EQ(trim_transparent_border(rgba, 10, 6), (Rect{3, 2, 5, 3}));
}

class AppIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path hicolor = env.data() / "icons" / "hicolor";
    fs::create_directories(hicolor);
    std::ofstream(hicolor / "index.theme") << "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps,48x48/mimetypes\n\n"
                                              "[16x16/apps]\nSize=16\nType=Fixed\n\n[48x48/apps]\nSize=48\nType=Fixed\n\n"
                                              "[48x48/mimetypes]\nSize=48\nType=Threshold\n";
    write_icon(hicolor / "48x48/apps/quorex-test.png", 48, 12);
    write_icon(hicolor / "16x16/apps/quorex-test.png", 16, 0);
    write_icon(hicolor / "48x48/mimetypes/application-x-executable.png", 48, 4);
    cache = *artifact_cache::activate_artifact_cache(env.cache());
  }

  testing::HomeEnv env;
  // Keeps icons installed on the machine out of the lookup, since they would change the expected
  // sizes.
  testing::ScopedEnv data_dirs{"XDG_DATA_DIRS", "/nonexistent"};
  testing::TempDir dir;
  std::shared_ptr<artifact_cache::ArtifactCache> cache;
};

TEST_F(AppIcons, ADesktopEntryShowsItsThemedIconTrimmed) {
  std::ofstream(dir.path() / "tool.desktop") << "[Desktop Entry]\nType=Application\nName=Tool\nIcon=quorex-test\nExec=tool\n";
  auto path = app_icon_thumbnail(*cache, (dir.path() / "tool.desktop").string(), 48);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(fs::path(*path).extension(), ".png");
  // 48 less 12 on both sides is 24; the trimmed picture is not scaled back up to 48.
  EXPECT_EQ(testing::picture_size(*path), (PixelSize{24, 24}));
  // The second request is a hit; another size has its own file.
  std::ofstream(*path, std::ios::binary) << "marker";
  EXPECT_EQ(app_icon_thumbnail(*cache, (dir.path() / "tool.desktop").string(), 48).value(), *path);
  // The marker would be overwritten if the hit rendered the icon again.
  EXPECT_EQ(testing::file_bytes(*path), "marker");
  auto small = app_icon_thumbnail(*cache, (dir.path() / "tool.desktop").string(), 8);
  ASSERT_TRUE(small) << small.error();
  EXPECT_NE(*small, *path);
  // The borderless 16 pixel icon answers a request for 8 and is not scaled down.
  EXPECT_EQ(testing::picture_size(*small), (PixelSize{16, 16}));
}

TEST_F(AppIcons, AnExecutableShowsTheIconOfItsContentType) {
  fs::copy_file("/bin/true", dir.path() / "tool");
  auto path = app_icon_thumbnail(*cache, (dir.path() / "tool").string(), 48);
  ASSERT_TRUE(path) << path.error();
  // The mimetypes icon has a border of 4: 48 - 2 * 4 = 40.
  EXPECT_EQ(testing::picture_size(*path), (PixelSize{40, 40}));
}

TEST_F(AppIcons, OtherFilesAreRefused) {
  std::ofstream(dir.path() / "notes.txt") << "x";
  EXPECT_EQ(app_icon_thumbnail(*cache, (dir.path() / "notes.txt").string(), 48).error(),
            "Windows app icons apply to .exe paths");
  EXPECT_EQ(app_icon_thumbnail(*cache, (dir.path() / "gone.exe").string(), 48).error(), "Application does not exist");
  // A directory gets the same answer as a missing path.
  EXPECT_EQ(app_icon_thumbnail(*cache, dir.path().string(), 48).error(), "Application does not exist");
  std::ofstream(dir.path() / "blank.desktop") << "[Desktop Entry]\nName=Blank\n";
  EXPECT_TRUE(app_icon_thumbnail(*cache, (dir.path() / "blank.desktop").string(), 48)
                  .error()
                  .starts_with("Desktop entry names no icon: "));
}

}  // namespace
}  // namespace quorex::media
