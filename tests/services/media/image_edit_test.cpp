#include "services/media/image_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "services/media/media_fixture.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::picture_size;

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

bool is_jpeg(const fs::path& path) { return file_bytes(path).starts_with("\xff\xd8\xff"); }
bool is_png(const fs::path& path) { return file_bytes(path).starts_with("\x89PNG"); }

class ImageEdits : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_picture(source(), 100, 50); }
  fs::path source() const { return dir.path() / "a.png"; }
  std::string out(const std::string& name) const { return (dir.path() / name).string(); }
  testing::TempDir dir;
};

TEST_F(ImageEdits, CropChecksItsRectangleAgainstThePicture) {
  EXPECT_TRUE(crop_image_file(source(), 60, 0, 40, 50, out("c.png")));
  EXPECT_EQ(picture_size(out("c.png")), (PixelSize{40, 50}));
  EXPECT_EQ(crop_image_file(source(), 60, 0, 41, 50, out("c.png")).error(),
            "Crop rectangle (60, 0, 41x50) exceeds image bounds (100x50)");
  EXPECT_EQ(crop_image_file(source(), 4294967295u, 0, 2, 1, out("c.png")).error(),
            "Crop rectangle (4294967295, 0, 2x1) exceeds image bounds (100x50)");
  EXPECT_EQ(crop_image_file(source(), 0, 1, 1, 50, out("c.png")).error(),
            "Crop rectangle (0, 1, 1x50) exceeds image bounds (100x50)");
}

TEST_F(ImageEdits, ResizeGivesExactlyTheAskedSize) {
  for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{100, 100}, {1, 1}, {333, 7}, {100, 50}}) {
    ASSERT_TRUE(resize_image_file(source(), w, h, out("r.png"))) << w << "x" << h;
    EXPECT_EQ(picture_size(out("r.png")), (PixelSize{w, h}));
  }
}

// The output is bounded as a decoded picture is: 30000 × 30000 RGB(A) pixels pass it.
TEST_F(ImageEdits, AResizePastThePixelBudgetIsRefusedAndWritesNothing) {
  for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {30000, 30000}, {100000, 100000}, {4294967295u, 4294967295u}, {1, 4294967295u}}) {
    const auto refused = resize_image_file(source(), w, h, out("big.png"));
    ASSERT_FALSE(refused) << w << "x" << h;
    EXPECT_TRUE(refused.error().starts_with(fmt::format("Failed to save resized image: an image of {}x{} pixels needs ", w, h)))
        << refused.error();
    EXPECT_TRUE(refused.error().ends_with(", more than the limit of 536870912")) << refused.error();
    EXPECT_FALSE(fs::exists(out("big.png")));
  }
  EXPECT_TRUE(resize_image_file(source(), 4000, 3000, out("fits.png")));
}

TEST_F(ImageEdits, CropAndResizeWriteTheFormatOfTheOutputExtension) {
  ASSERT_TRUE(resize_image_file(source(), 10, 10, out("r.JPG")));
  EXPECT_TRUE(is_jpeg(out("r.JPG")));
  EXPECT_EQ(resize_image_file(source(), 10, 10, out("r.HEIC")).error(), "Unsupported format: heic");
  EXPECT_EQ(crop_image_file(source(), 0, 0, 1, 1, out("noext")).error(), "Could not determine file extension");
  EXPECT_EQ(crop_image_file(source(), 0, 0, 1, 1, out("r.ico")).error(), "Unsupported format: ico");
  EXPECT_TRUE(resize_image_file(source(), 10, 10, out("r.bmp")));
  EXPECT_TRUE(file_bytes(out("r.bmp")).starts_with("BM"));
  EXPECT_TRUE(crop_image_file((dir.path() / "none.png").string(), 0, 0, 1, 1, out("x.png"))
                  .error()
                  .starts_with("Failed to open image: "));
}

TEST_F(ImageEdits, ConvertTakesItsFormatFromTheArgument) {
  struct Case {
    std::string format;
    std::string magic;
  };
  for (const auto& c : std::vector<Case>{{"JPG", "\xff\xd8\xff"}, {"Jpeg", "\xff\xd8\xff"}, {"png", "\x89PNG"},
                                         {"webp", "RIFF"}, {"TIFF", "II*"}, {"gif", "GIF8"}, {"bmp", "BM"}}) {
    auto written = convert_image_file(source(), c.format, std::nullopt, out("c.out"));
    ASSERT_TRUE(written) << c.format << ": " << written.error();
    EXPECT_EQ(*written, out("c.out"));
    EXPECT_TRUE(file_bytes(out("c.out")).starts_with(c.magic)) << c.format;
  }
  EXPECT_EQ(convert_image_file(source(), "jpe", std::nullopt, out("c.out")).error(), "Unsupported format: jpe");
  EXPECT_EQ(convert_image_file(source(), "Heic", std::nullopt, out("c.out")).error(), "Unsupported format: Heic");
  // The input's failure is reported before the format's.
  EXPECT_TRUE(convert_image_file(out("none.png"), "heic", std::nullopt, out("c.out"))
                  .error()
                  .starts_with("Failed to open image: "));
}

TEST_F(ImageEdits, JpegQualityIsClampedAndAbsentMeansNinety) {
  auto jpeg = [&](std::optional<std::uint8_t> q) {
    EXPECT_TRUE(convert_image_file(source(), "jpg", q, out("q.jpg")));
    return file_bytes(out("q.jpg"));
  };
  EXPECT_EQ(jpeg(0), jpeg(1));
  EXPECT_EQ(jpeg(255), jpeg(100));
  EXPECT_EQ(jpeg(std::nullopt), jpeg(90));
  EXPECT_NE(jpeg(10), jpeg(90));
  // WebP is lossless whatever the quality.
  ASSERT_TRUE(convert_image_file(source(), "webp", 10, out("q.webp")));
  ASSERT_TRUE(convert_image_file(out("q.webp"), "png", std::nullopt, out("back.png")));
  auto original = image_pixels(*open_image_by_extension(source().string()));
  auto round_trip = image_pixels(*to_srgb8(*open_image_by_extension(out("back.png")), true));
  EXPECT_EQ(*original, *round_trip);
}

TEST_F(ImageEdits, AFailedEncodeLeavesTheOutputByteForByte) {
  testing::write_picture(dir.path() / "wide.png", 65536, 1);
  std::ofstream(out("keep.jpg"), std::ios::binary) << "previous bytes";
  ::chmod(out("keep.jpg").c_str(), 0640);
  EXPECT_TRUE(convert_image_file(out("wide.png"), "jpg", 80, out("keep.jpg")).error().starts_with("Failed to encode JPEG: "));
  EXPECT_EQ(file_bytes(out("keep.jpg")), "previous bytes");
  EXPECT_EQ(convert_image_file(source(), "jpg", 80, out("missing/x.jpg")).error().substr(0, 30),
            "Failed to create output file: ");
  EXPECT_TRUE(convert_image_file(source(), "webp", 80, out("missing/x.webp")).error().starts_with("Failed to save WebP: "));
  EXPECT_TRUE(convert_image_file(source(), "png", 80, out("missing/x.png")).error().starts_with("Failed to save image: "));
  // A successful write keeps the mode of the file it replaces, and a link stays a link.
  ASSERT_TRUE(convert_image_file(source(), "jpg", 80, out("keep.jpg")));
  struct stat info {};
  ::stat(out("keep.jpg").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  fs::create_symlink("keep.jpg", dir.path() / "link.jpg");
  ASSERT_TRUE(convert_image_file(source(), "png", 80, out("link.jpg")));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.jpg"));
  EXPECT_TRUE(is_png(out("keep.jpg")));
}

TEST_F(ImageEdits, AConversionInPlaceReplacesItsSource) {
  auto written = convert_image_file(source(), "jpg", 90, source().string());
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(is_jpeg(source()));
}

TEST_F(ImageEdits, TheExtensionChoosesTheDecoderButEditedBytesAreSniffed) {
  fs::copy_file(source(), dir.path() / "png-named.jpg");
  EXPECT_TRUE(convert_image_file(out("png-named.jpg"), "png", std::nullopt, out("o.png"))
                  .error()
                  .starts_with("Failed to open image: "));
  EXPECT_TRUE(decode_edited_image_data(base64(file_bytes(out("png-named.jpg"))), 100, 50, out("o.png"), "png",
                                       std::nullopt));
  EXPECT_TRUE(is_png(out("o.png")));
}

TEST_F(ImageEdits, SavedEditsNeedPlainBase64AndOnlyWarnOfAnotherSize) {
  const std::string data = base64(file_bytes(source()));
  EXPECT_TRUE(decode_edited_image_data("data:image/png;base64," + data, 100, 50, out("e.png"), "png", std::nullopt)
                  .error()
                  .starts_with("Failed to decode base64 image data: "));
  EXPECT_TRUE(decode_edited_image_data(data.substr(0, data.size() - 1), 100, 50, out("e.png"), "png", std::nullopt)
                  .error()
                  .starts_with("Failed to decode base64 image data: "));
  EXPECT_TRUE(decode_edited_image_data(base64("not a picture"), 1, 1, out("e.png"), "png", std::nullopt)
                  .error()
                  .starts_with("Failed to load image from data: "));
  EXPECT_EQ(decode_edited_image_data(data, 1, 1, out("e.png"), "heic", std::nullopt).error(), "Unsupported format: heic");
  EXPECT_FALSE(fs::exists(out("e.png")));

  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(decode_edited_image_data(data, 7, 8, out("e.png"), "PNG", std::nullopt));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Image dimensions mismatch. Expected 7x8, got 100x50\n");
  EXPECT_EQ(picture_size(out("e.png")), (PixelSize{100, 50}));
  ASSERT_TRUE(decode_edited_image_data(data, 100, 50, out("e.jpg"), "jpg", std::nullopt));
  EXPECT_TRUE(is_jpeg(out("e.jpg")));
}

// What ExifTool reads back: one "Tag: value" line per asked tag that the file holds.
std::string exif_of(const std::string& path) {
  const std::string command = "exiftool -s -s -Make -Model -DateTimeOriginal -Orientation# '" + path + "'";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

// The bit depth a PNG's header gives.
int png_bit_depth(const std::string& path) { return static_cast<unsigned char>(testing::file_bytes(path).at(24)); }
// 0 grey, 2 RGB, 4 grey and alpha, 6 RGB and alpha.
int png_colour_type(const std::string& path) { return static_cast<unsigned char>(testing::file_bytes(path).at(25)); }

TEST_F(ImageEdits, EditsKeepTheCameraFactsAndTheBitDepthOfTheSource) {
  const auto photo = out("photo.jpg");
  testing::write_picture(photo, 100, 50);
  const std::string tag = "exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS R5' "
                          "'-DateTimeOriginal=2024:05:06 07:08:09' -Orientation#=6 '" + photo + "'";
  ASSERT_EQ(std::system(tag.c_str()), 0);
  const std::string camera = "Make: Canon\nModel: Canon EOS R5\nDateTimeOriginal: 2024:05:06 07:08:09\n";
  ASSERT_EQ(exif_of(photo), camera + "Orientation: 6\n");

  // The core's own steps work on the pixels as stored: the orientation still applies.
  ASSERT_TRUE(crop_image_file(photo, 0, 0, 40, 30, out("cropped.jpg")));
  EXPECT_EQ(exif_of(out("cropped.jpg")), camera + "Orientation: 6\n");
  ASSERT_TRUE(resize_image_file(photo, 20, 10, out("small.jpg")));
  EXPECT_EQ(exif_of(out("small.jpg")), camera + "Orientation: 6\n");
  ASSERT_TRUE(convert_image_file(photo, "png", std::nullopt, out("converted.png")));
  EXPECT_EQ(exif_of(out("converted.png")), camera + "Orientation: 6\n");

  // The interface's composite is drawn upright: the source's facts with orientation 1.
  auto drawn = open_image_by_extension(photo);
  const auto png = *encode_image(*drawn, {.format = EncodeFormat::Png});
  ASSERT_TRUE(save_edited_image_bytes(png, 100, 50, out("photo_edited.jpg"), "jpg", 90, photo));
  EXPECT_EQ(exif_of(out("photo_edited.jpg")), camera + "Orientation: 1\n");
  ASSERT_TRUE(save_edited_image_bytes(png, 100, 50, out("bare.jpg"), "jpg", 90, std::nullopt));
  EXPECT_EQ(exif_of(out("bare.jpg")), "");
  EXPECT_EQ(save_edited_image_bytes(png, 100, 50, out("x.jpg"), "jpg", 90, out("gone.jpg")).error().rfind(
                "Failed to read the metadata of " + out("gone.jpg") + ": ", 0),
            0u);

  // A 16-bit PNG stays 16-bit through every step.
  const auto deep = out("deep.png");
  const std::string make_deep = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:duration=0.04 -frames:v 1 "
                                "-pix_fmt rgb48be '" + deep + "'";
  ASSERT_EQ(std::system(make_deep.c_str()), 0);
  ASSERT_EQ(png_bit_depth(deep), 16);
  ASSERT_TRUE(crop_image_file(deep, 0, 0, 10, 10, out("deep_crop.png")));
  ASSERT_TRUE(resize_image_file(deep, 32, 16, out("deep_small.png")));
  ASSERT_TRUE(convert_image_file(deep, "png", std::nullopt, out("deep_copy.png")));
  auto deep_drawn = open_image_by_extension(deep);
  ASSERT_TRUE(save_edited_image_bytes(*encode_image(*deep_drawn, {.format = EncodeFormat::Png}), 64, 32,
                                      out("deep_edited.png"), "png", 90, deep));
  for (const auto* name : {"deep_crop.png", "deep_small.png", "deep_copy.png", "deep_edited.png"}) {
    EXPECT_EQ(png_bit_depth(out(name)), 16) << name;
  }
}

// The page draws every edit as 8-bit RGBA: a save keeps the bands and depth the source had.
TEST_F(ImageEdits, AnEditDrawnByThePageKeepsTheSourcesBandsAndDepth) {
  struct Case {
    const char* name;
    const char* pix_fmt;
    int depth;
    int colour_type;
  };
  for (const Case& c : {Case{"rgb16.png", "rgb48be", 16, 2}, Case{"rgb8.png", "rgb24", 8, 2}, Case{"grey16.png", "gray16be", 16, 0},
                        Case{"rgba8.png", "rgba", 8, 6}}) {
    const auto source = out(c.name);
    const std::string make = std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:duration=0.04 -frames:v 1 -pix_fmt ") +
                             c.pix_fmt + " '" + source + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << c.name;
    auto drawn = to_rgba8(*open_image_by_extension(source));
    ASSERT_TRUE(drawn) << c.name;
    const auto saved = out(std::string("saved-") + c.name);
    ASSERT_TRUE(save_edited_image_bytes(*encode_image(*drawn, {.format = EncodeFormat::Png}), 64, 32, saved, "png", 90, source));
    EXPECT_EQ(png_bit_depth(saved), c.depth) << c.name;
    EXPECT_EQ(png_colour_type(saved), c.colour_type) << c.name;
  }
}

TEST_F(ImageEdits, JpegDropsAlphaAndKeepsTheColoursUnderIt) {
  std::vector<std::uint8_t> rgba(8 * 8 * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 250;
    rgba[i + 1] = 10;
    rgba[i + 2] = 10;
    rgba[i + 3] = 0;
  }
  auto picture = image_from_rgba(rgba, 8, 8);
  std::ofstream(out("clear.png"), std::ios::binary) << *encode_image(*picture, {.format = EncodeFormat::Png});
  ASSERT_TRUE(convert_image_file(out("clear.png"), "jpg", 95, out("clear.jpg")));
  auto decoded = open_image_by_extension(out("clear.jpg"));
  ASSERT_EQ(image_bands(*decoded), 3);
  const auto pixels = image_pixels(*decoded).value();
  EXPECT_GT(pixels[0], 200);
  EXPECT_LT(pixels[1], 60);
}

}  // namespace
}  // namespace quorex::media
