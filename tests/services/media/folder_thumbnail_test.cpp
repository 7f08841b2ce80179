/*
 * Checks how a folder's mosaic is laid out and when its key changes. Cells come from the side
 * length, pictures are fitted into those cells, and the children picked from a real directory feed
 * the key, which is compared before and after file times change. The search for cover images is
 * tested on a directory of its own.
 */
#include "services/media/folder_thumbnail.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <fstream>

#include "services/filesystem/folder_cover_images.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;

TEST(Mosaic, CellsSplitTheSideInTwo) {
  const auto cells = mosaic_cells(255);
  // Integer halving gives 255 / 2 = 127 and leaves the odd pixel to the second column and row,
  // 128. A side of 1 halves to 0, so its first cell is empty.
  EXPECT_EQ(cells[0], (Rect{0, 0, 127, 127}));
  EXPECT_EQ(cells[1], (Rect{127, 0, 128, 127}));
  EXPECT_EQ(cells[2], (Rect{0, 127, 127, 128}));
  EXPECT_EQ(cells[3], (Rect{127, 127, 128, 128}));
  EXPECT_EQ(mosaic_cells(1)[0], (Rect{0, 0, 0, 0}));
}

TEST(Mosaic, PicturesAreFittedAndCentredInTheirCell) {
  const auto cells = mosaic_cells(255);
  // 200x100 in a 127x127 cell scales to 127x63.5, rounded to 64, and (127 - 64) / 2 puts it 31
  // rows down.
  EXPECT_EQ(place_in_cell(cells[0], 200, 100), (Rect{0, 31, 127, 64}));
  EXPECT_EQ(place_in_cell(cells[3], 100, 200), (Rect{127 + 32, 127, 64, 128}));
  // One row scaled by 128 / 10000 would vanish, so a side never drops below one pixel, even in an
  // empty cell.
  EXPECT_EQ(place_in_cell(cells[1], 10000, 1), (Rect{127, 63, 128, 1}));
  EXPECT_EQ(place_in_cell(mosaic_cells(1)[0], 5, 5), (Rect{0, 0, 1, 1}));
}

TEST(Mosaic, TheFirstFourImagesByNameMakeTheKey) {
  testing::TempDir dir;
  for (const char* name : {"b.png", "A.jpg", "c.gif", "D.webp", "e.png", "notes.txt"}) std::ofstream(dir.path() / name) << name;
  fs::create_directory(dir.path() / "a-folder.png");
  auto children = mosaic_children(dir.path().string());
  ASSERT_TRUE(children) << children.error();
  std::vector<std::string> names;
  for (const auto& child : *children) names.push_back(fs::path(child.path).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"A.jpg", "b.png", "c.gif", "D.webp"}));

  const auto key = folder_thumbnail_key(dir.path().string(), 64, "jpg", 80, *children);
  struct utimbuf times{1'600'000'000, 1'600'000'000};
  ::utime((dir.path() / "e.png").c_str(), &times);
  // e.png comes fifth by name, so its new time must not change the key; b.png is among the four,
  // so its time must.
  EXPECT_EQ(folder_thumbnail_key(dir.path().string(), 64, "jpg", 80, mosaic_children(dir.path().string()).value()),
            key);
  ::utime((dir.path() / "b.png").c_str(), &times);
  EXPECT_NE(folder_thumbnail_key(dir.path().string(), 64, "jpg", 80, mosaic_children(dir.path().string()).value()),
            key);
}

TEST(FolderCoverImages, CoversComeBeforeFolderPicturesThenByExtension) {
  testing::TempDir dir;
  for (const char* name : {"Folder.JPG", "cover.webp", "cover.png", "folder.jpg.bak", "covers.png", "cover"}) {
    std::ofstream(dir.path() / name) << "x";
  }
  // The directory has a matching name but must not be listed, as only files count.
  fs::create_directory(dir.path() / "cover.jpg");
  auto found = services::find_folder_cover_images(dir.path().string());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, (std::vector<std::string>{(dir.path() / "cover.png").string(),
                                              (dir.path() / "cover.webp").string(),
                                              (dir.path() / "Folder.JPG").string()}));
  EXPECT_TRUE(services::find_folder_cover_images((dir.path() / "none").string())
                  .error()
                  .starts_with("Failed to read directory: "));
}

}  // namespace
}  // namespace quorex::media
