/*
 * Exercises opening and thumbnailing with real files written to a temporary directory: what is
 * accepted, what is refused and with which message. The refusals cover empty files, pipes, damaged
 * or oversized BMPs and content that does not match its name. Two tests look past the returned
 * value, one at the memory of the process after repeated failures and one at a file being swapped
 * by a second thread while it is read. The last test calls libvips directly to check the state
 * that the setup leaves it in.
 */
#include "services/media/image_codec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vips/vips.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "services/media/media_fixture.h"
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
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // a check made only after such an open would hang the test instead of failing it.
  const fs::path pipe = dir.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto opened = open_image_by_extension(pipe.string());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Not a regular file: " + pipe.string());
}

// The rectangle names no fill, so SVG paints it black. The swap test relies on that to tell this
// picture from its red PNG.
constexpr const char* kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><rect width=\"20\" height=\"10\"/></svg>";

TEST(ImageCodec, EveryReadableFormatStillThumbnails) {
  testing::TempDir dir;
  for (const char* name : {"a.jpg", "a.png", "a.gif", "a.webp", "a.tif", "a.bmp"}) {
    SCOPED_TRACE(name);
    const fs::path path = dir.path() / name;
    testing::write_picture(path, 40, 20);
    auto thumb = thumbnail_file(path.string(), {20, 10});
    ASSERT_TRUE(thumb) << thumb.error();
    EXPECT_EQ(image_width(*thumb), 20);
  }
  const fs::path icon = dir.path() / "icon.svg";
  std::ofstream(icon) << kSvg;
  // The drawing is 20 wide and the box 64, so a vector picture is enlarged to fill the box.
  auto rendered = thumbnail_file_in_box(icon.string(), 64);
  ASSERT_TRUE(rendered) << rendered.error();
  EXPECT_EQ(image_width(*rendered), 64);
}

// ImageMagick kept 16.8 KB of every BMP whose header gave another size than the file's, once it
// had found it damaged: 400 thumbnails of one grew the process by 7 MiB.
TEST(ImageCodec, ABmpWhoseHeaderGivesAnotherSizeOrTooManyPixelsIsRefusedAndCostsNothing) {
  testing::TempDir dir;
  const fs::path good = dir.path() / "good.bmp";
  testing::write_picture(good, 2, 2);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(bytes.starts_with("BM"));
  // The BMP header holds the file size at offset 2 as four little-endian bytes, so a size of 70 is
  // written as 46 00 00 00 in hex. Nothing but this field differs from the good file.
  auto with_size = [&](std::uint32_t size) {
    std::string out = bytes;
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<char>(size >> (8 * i));
    return out;
  };
  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"a byte inserted", bytes.substr(0, 38) + '\0' + bytes.substr(38)},
      {"a size of 0", with_size(0)},
      {"a smaller size", with_size(static_cast<std::uint32_t>(bytes.size() - 4))},
      {"a larger size", with_size(static_cast<std::uint32_t>(bytes.size() + 100))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.path() / "damaged.bmp";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    auto opened = open_image_by_extension(path.string());
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with("The BMP file is damaged: its header gives ")) << opened.error();
    // The thumbnail path must refuse the file too, not just the plain open.
    EXPECT_FALSE(thumbnail_file(path.string(), {2, 2}));
  }
  const fs::path path = dir.path() / "damaged.bmp";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << cases.front().bytes;
  // The resident size of the process in bytes. The kernel gives it in kB, and stoll skips the
  // padding before the number and stops at the unit.
  auto resident = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6)) * 1024;
    }
    return 0LL;
  };
  // The first opens may allocate things that are kept for good, so they are made before the
  // measurement starts. After them, 400 failures may add less than 2 MiB, about 5 KB each.
  for (int i = 0; i < 20; ++i) (void)open_image_by_extension(path.string());
  const auto before = resident();
  for (int i = 0; i < 400; ++i) (void)open_image_by_extension(path.string());
  EXPECT_LT(resident() - before, 2LL << 20);
  // A sound BMP must still open after all the refusals.
  ASSERT_TRUE(open_image_by_extension(good.string()));
  // Pixels past the decode limit are refused before ImageMagick decodes them whole.
  std::string huge = bytes;
  // Width and height sit at offsets 18 and 22, little-endian, so 30000 becomes 30 75 00 00 in hex.
  // The size field still matches the file, which lets it pass the size check and reach the pixel
  // limit: 30000 x 30000 x 4 = 3600000000 bytes.
  for (std::size_t at : {std::size_t{18}, std::size_t{22}}) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>(std::uint32_t{30000} >> (8 * i));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << huge;
  auto opened = open_image_by_extension(path.string());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "image of 30000x30000 pixels needs 3600000000 bytes, more than the limit of 536870912");
}

// A file whose content is another format than its name says never reaches that format's
// loader: SVG or PDF content in a ".png" stays unread.
TEST(ImageCodec, ContentOfAnotherKindThanTheExtensionIsRefused) {
  testing::TempDir dir;
  const fs::path disguised = dir.path() / "photo.png";
  std::ofstream(disguised) << kSvg;
  auto thumb = thumbnail_file(disguised.string(), {20, 10});
  ASSERT_FALSE(thumb);
  EXPECT_EQ(thumb.error(), "The content of " + disguised.string() + " is not an image of its kind (it reads as svgload)");
  EXPECT_FALSE(thumbnail_file_in_box(disguised.string(), 32));

  // Bytes carry no extension, so the caller names the loaders it accepts; the same SVG is refused
  // and a real JPEG passes.
  const std::string_view jpeg_only[] = {"jpegload"};
  auto from_bytes = open_image_from_bytes(kSvg, jpeg_only);
  ASSERT_FALSE(from_bytes);
  EXPECT_EQ(from_bytes.error(), "The content of the image data is not an image of its kind (it reads as svgload)");
  const fs::path jpeg = dir.path() / "a.jpg";
  testing::write_picture(jpeg, 8, 8);
  EXPECT_TRUE(open_image_from_bytes(testing::file_bytes(jpeg), jpeg_only));
}

// The format was once checked on the path and the file loaded by its path again, so a file put
// in its place between the two reached a loader its name does not allow.
TEST(ImageCodec, AFileSwappedAfterTheFormatCheckIsNeverWhatIsLoaded) {
  testing::TempDir dir;
  const fs::path photo = dir.path() / "photo.png";
  const fs::path other = dir.path() / "other";
  // Four pure red pixels, three bytes each.
  const std::vector<std::uint8_t> red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  const auto encoded = encode_image(*image_from_rgb(red, 2, 2), {.format = EncodeFormat::Png}).value();
  std::ofstream(photo, std::ios::binary) << encoded;
  std::ofstream(other) << kSvg;

  std::atomic_bool stop = false;
  // RENAME_EXCHANGE swaps the two names in one step, so photo.png exists at every moment and holds
  // either the PNG or the SVG.
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, photo.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
  });
  int loaded = 0;
  int foreign = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until && foreign == 0) {
    auto thumb = thumbnail_file(photo.string(), {2, 2});
    // A refusal is a correct outcome whenever the SVG holds the name at the time of the check, so
    // it is not counted.
    if (!thumb) continue;
    ++loaded;
    const auto pixels = image_pixels(*to_srgb8(*thumb, true)).value();
    // PNG is lossless, so a picture loaded from the right file gives exactly 255 and 0. The black
    // SVG would give 0 for red.
    if (pixels.size() < 3 || pixels[0] != 255 || pixels[1] != 0) ++foreign;
  }
  // The flag has to be set before the join or the thread never ends. Leaving the test before this
  // point would destroy a joinable thread, which terminates the process.
  stop = true;
  swapper.join();
  // Without at least one success the check for foreign pictures would pass while proving nothing.
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(foreign, 0);
}

TEST(ImageCodec, LoadersMarkedUntrustedStayBlocked) {
  // libvips is called directly below, so it has to be set up first.
  ensure_vips();
  testing::TempDir dir;
  const fs::path ppm = dir.path() / "a.ppm";
  std::ofstream(ppm, std::ios::binary) << "P6\n1 1\n255\n\xff\x00\x00";
  VipsImage* image = vips_image_new_from_file(ppm.c_str(), nullptr);
  // The text is copied before the buffer is cleared. Clearing keeps this expected error out of
  // messages that later calls build from the same buffer.
  const std::string error = vips_error_buffer();
  vips_error_clear();
  if (image != nullptr) g_object_unref(image);
  EXPECT_EQ(image, nullptr);
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorex::media
