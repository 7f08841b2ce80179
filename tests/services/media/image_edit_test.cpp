/*
 * Runs the crop, resize, convert, transform and save-edited operations on real files and inspects
 * what they write. The fixture gives every test a fresh directory with a 100x50 PNG; helpers then
 * read the output's signature, header bytes, pixels or ExifTool tags, so results are judged from
 * the file and not only from the return value. Failures are checked by message and often also by
 * the output being absent or unchanged. Some tests run the exiftool and ffmpeg programs through
 * the shell to make their inputs, so both must be installed.
 */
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

// Encodes three bytes at a time into a 24-bit group that is read out as four 6-bit letters, with
// '=' for the missing ones. The single byte 0x4D gives the indexes 19 and 16, so \"TQ==\". The
// length is thus a multiple of 4, which a later test breaks on purpose.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Each byte goes through uint8_t first. Where char is signed, a byte of 0x80 or more would
    // otherwise widen to a negative number and set the upper bits of the group.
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

// These two look at the leading signature bytes alone, so they show what was really written
// whatever the file is called.
bool is_jpeg(const fs::path& path) { return file_bytes(path).starts_with("\xff\xd8\xff"); }
bool is_png(const fs::path& path) { return file_bytes(path).starts_with("\x89PNG"); }

// GoogleTest builds a new object for each test, so a file written by one test is not seen by
// another.
class ImageEdits : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_picture(source(), 100, 50); }
  fs::path source() const { return dir.path() / "a.png"; }
  std::string out(const std::string& name) const { return (dir.path() / name).string(); }
  testing::TempDir dir;
};

TEST_F(ImageEdits, CropChecksItsRectangleAgainstThePicture) {
  // 60 + 40 = 100 touches the right edge and is allowed; a width of 41 is one too many.
  EXPECT_TRUE(crop_image_file(source(), 60, 0, 40, 50, out("c.png")));
  EXPECT_EQ(picture_size(out("c.png")), (PixelSize{40, 50}));
  EXPECT_EQ(crop_image_file(source(), 60, 0, 41, 50, out("c.png")).error(),
            "Crop rectangle (60, 0, 41x50) exceeds image bounds (100x50)");
  // 4294967295 + 2 wraps to 1 in 32 bits, which would look as if it fitted. The bounds check must
  // not add the two in that width.
  EXPECT_EQ(crop_image_file(source(), 4294967295u, 0, 2, 1, out("c.png")).error(),
            "Crop rectangle (4294967295, 0, 2x1) exceeds image bounds (100x50)");
  // The vertical edge is checked in the same way: 1 + 50 = 51 rows of 50.
  EXPECT_EQ(crop_image_file(source(), 0, 1, 1, 50, out("c.png")).error(),
            "Crop rectangle (0, 1, 1x50) exceeds image bounds (100x50)");
}

TEST_F(ImageEdits, ResizeGivesExactlyTheAskedSize) {
  // The aspect ratio is not kept: 333x7 has to come out as asked from a 2:1 picture.
  for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{100, 100}, {1, 1}, {333, 7}, {100, 50}}) {
    ASSERT_TRUE(resize_image_file(source(), w, h, out("r.png"))) << w << "x" << h;
    EXPECT_EQ(picture_size(out("r.png")), (PixelSize{w, h}));
  }
}

// The output is bounded as a decoded picture is: 30000 × 30000 RGB(A) pixels pass it.
TEST_F(ImageEdits, AResizePastThePixelBudgetIsRefusedAndWritesNothing) {
  // The largest case has almost 2^64 pixels, so its byte count no longer fits in 64 bits. A
  // wrapped product could fall under the limit and let the resize through.
  for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {30000, 30000}, {100000, 100000}, {4294967295u, 4294967295u}, {1, 4294967295u}}) {
    const auto refused = resize_image_file(source(), w, h, out("big.png"));
    ASSERT_FALSE(refused) << w << "x" << h;
    EXPECT_TRUE(refused.error().starts_with(fmt::format("Failed to save resized image: an image of {}x{} pixels needs ", w, h)))
        << refused.error();
    EXPECT_TRUE(refused.error().ends_with(", more than the limit of 536870912")) << refused.error();
    EXPECT_FALSE(fs::exists(out("big.png")));
  }
  // 12 million pixels need 48000000 bytes even at four bytes each, well under the limit, so
  // ordinary large sizes still work.
  EXPECT_TRUE(resize_image_file(source(), 4000, 3000, out("fits.png")));
}

TEST_F(ImageEdits, CropAndResizeWriteTheFormatOfTheOutputExtension) {
  ASSERT_TRUE(resize_image_file(source(), 10, 10, out("r.JPG")));
  EXPECT_TRUE(is_jpeg(out("r.JPG")));
  // The extension is compared and reported in lower case, so r.HEIC gives \"heic\". A conversion
  // instead repeats its format argument as it was typed, see \"Heic\" in the next test.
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
    // The name c.out says nothing about a format, and each round writes over the previous one, so
    // the signature can only come from the format argument.
    auto written = convert_image_file(source(), c.format, std::nullopt, out("c.out"));
    ASSERT_TRUE(written) << c.format << ": " << written.error();
    EXPECT_EQ(*written, out("c.out"));
    EXPECT_TRUE(file_bytes(out("c.out")).starts_with(c.magic)) << c.format;
  }
  // \"jpg\" and \"jpeg\" are accepted in any case, but this rarer spelling is not.
  EXPECT_EQ(convert_image_file(source(), "jpe", std::nullopt, out("c.out")).error(), "Unsupported format: jpe");
  EXPECT_EQ(convert_image_file(source(), "Heic", std::nullopt, out("c.out")).error(), "Unsupported format: Heic");
  // The input's failure is reported before the format's.
  EXPECT_TRUE(convert_image_file(out("none.png"), "heic", std::nullopt, out("c.out"))
                  .error()
                  .starts_with("Failed to open image: "));
}

TEST_F(ImageEdits, JpegQualityIsClampedAndAbsentMeansNinety) {
  // Writes the picture at the given quality and returns the whole file. Equal bytes then stand for
  // equal quality, since the input and the other settings are the same.
  auto jpeg = [&](std::optional<std::uint8_t> q) {
    EXPECT_TRUE(convert_image_file(source(), "jpg", q, out("q.jpg")));
    return file_bytes(out("q.jpg"));
  };
  EXPECT_EQ(jpeg(0), jpeg(1));
  EXPECT_EQ(jpeg(255), jpeg(100));
  EXPECT_EQ(jpeg(std::nullopt), jpeg(90));
  // Shows that the quality has an effect at all; without this line the equalities above would also
  // hold if it were ignored.
  EXPECT_NE(jpeg(10), jpeg(90));
  // WebP is lossless whatever the quality.
  ASSERT_TRUE(convert_image_file(source(), "webp", 10, out("q.webp")));
  // PNG is lossless too, so any pixel that differs after the way back was changed by the WebP
  // step, which was asked for the low quality of 10.
  ASSERT_TRUE(convert_image_file(out("q.webp"), "png", std::nullopt, out("back.png")));
  auto original = image_pixels(*open_image_by_extension(source().string()));
  auto round_trip = image_pixels(*to_srgb8(*open_image_by_extension(out("back.png")), true));
  EXPECT_EQ(*original, *round_trip);
}

TEST_F(ImageEdits, AFailedEncodeLeavesTheOutputByteForByte) {
  // JPEG stores its width in 16 bits, so 65535 is the most it can hold. A picture of 65536 decodes
  // well as PNG and fails only in the encoder, which is the moment this test needs.
  testing::write_picture(dir.path() / "wide.png", 65536, 1);
  std::ofstream(out("keep.jpg"), std::ios::binary) << "previous bytes";
  ::chmod(out("keep.jpg").c_str(), 0640);
  EXPECT_TRUE(convert_image_file(out("wide.png"), "jpg", 80, out("keep.jpg")).error().starts_with("Failed to encode JPEG: "));
  EXPECT_EQ(file_bytes(out("keep.jpg")), "previous bytes");
  // The prefix compared is 30 characters long, the length of the expected text. The next two lines
  // show that the wording for the same missing directory depends on the output format.
  EXPECT_EQ(convert_image_file(source(), "jpg", 80, out("missing/x.jpg")).error().substr(0, 30),
            "Failed to create output file: ");
  EXPECT_TRUE(convert_image_file(source(), "webp", 80, out("missing/x.webp")).error().starts_with("Failed to save WebP: "));
  EXPECT_TRUE(convert_image_file(source(), "png", 80, out("missing/x.png")).error().starts_with("Failed to save image: "));
  // A successful write keeps the mode of the file it replaces, and a link stays a link.
  ASSERT_TRUE(convert_image_file(source(), "jpg", 80, out("keep.jpg")));
  struct stat info {};
  ::stat(out("keep.jpg").c_str(), &info);
  // 0640 was set on the file before it was replaced.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  fs::create_symlink("keep.jpg", dir.path() / "link.jpg");
  // The write follows the link: keep.jpg receives the new bytes, and they are PNG because the
  // argument, not the name, sets the format.
  ASSERT_TRUE(convert_image_file(source(), "png", 80, out("link.jpg")));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.jpg"));
  EXPECT_TRUE(is_png(out("keep.jpg")));
}

TEST_F(ImageEdits, AConversionInPlaceReplacesItsSource) {
  // Input and output are one path, so the old content must not be lost before it has been read.
  // Afterwards a.png holds JPEG data, as a conversion never renames.
  auto written = convert_image_file(source(), "jpg", 90, source().string());
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(is_jpeg(source()));
}

TEST_F(ImageEdits, TheExtensionChoosesTheDecoderButEditedBytesAreSniffed) {
  // The same PNG bytes under a .jpg name are refused when opened as a file, but accepted as base64
  // data, where there is no name to contradict the content.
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
  // The ':', ';' and ',' of a data URL prefix are not base64 letters, so callers have to strip it
  // first.
  EXPECT_TRUE(decode_edited_image_data("data:image/png;base64," + data, 100, 50, out("e.png"), "png", std::nullopt)
                  .error()
                  .starts_with("Failed to decode base64 image data: "));
  // One letter less leaves a length that is no multiple of 4, so incomplete data is refused rather
  // than decoded as far as it goes.
  EXPECT_TRUE(decode_edited_image_data(data.substr(0, data.size() - 1), 100, 50, out("e.png"), "png", std::nullopt)
                  .error()
                  .starts_with("Failed to decode base64 image data: "));
  // This is valid base64, so it passes the decoding and fails one stage later, with a different
  // message.
  EXPECT_TRUE(decode_edited_image_data(base64("not a picture"), 1, 1, out("e.png"), "png", std::nullopt)
                  .error()
                  .starts_with("Failed to load image from data: "));
  EXPECT_EQ(decode_edited_image_data(data, 1, 1, out("e.png"), "heic", std::nullopt).error(), "Unsupported format: heic");
  // All the failures above used this output name, and none of them may have created it.
  EXPECT_FALSE(fs::exists(out("e.png")));

  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // The expected size is only compared, never applied: the call succeeds with 7x8 against 100x50,
  // warns on stderr and saves the picture at its own size. Standard output has to stay empty.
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
  // Orientation 6 means that the stored picture has to be turned a quarter clockwise to be shown.
  // Without -overwrite_original the tool would leave a backup copy beside the photo.
  const std::string tag = "exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS R5' "
                          "'-DateTimeOriginal=2024:05:06 07:08:09' -Orientation#=6 '" + photo + "'";
  ASSERT_EQ(std::system(tag.c_str()), 0);
  const std::string camera = "Make: Canon\nModel: Canon EOS R5\nDateTimeOriginal: 2024:05:06 07:08:09\n";
  // Confirms that the tags were really written before later lines compare against them.
  ASSERT_EQ(exif_of(photo), camera + "Orientation: 6\n");

  // Crop and resize measure the picture as it is shown (50 x 100 upright) and write it upright;
  // a conversion keeps the pixels as stored, so the orientation still applies.
  ASSERT_TRUE(crop_image_file(photo, 0, 0, 40, 90, out("cropped.jpg")));
  EXPECT_EQ(exif_of(out("cropped.jpg")), camera + "Orientation: 1\n");
  EXPECT_EQ(picture_size(out("cropped.jpg")), (PixelSize{40, 90}));
  ASSERT_TRUE(resize_image_file(photo, 20, 40, out("small.jpg")));
  EXPECT_EQ(exif_of(out("small.jpg")), camera + "Orientation: 1\n");
  EXPECT_EQ(picture_size(out("small.jpg")), (PixelSize{20, 40}));
  ASSERT_TRUE(convert_image_file(photo, "png", std::nullopt, out("converted.png")));
  EXPECT_EQ(exif_of(out("converted.png")), camera + "Orientation: 6\n");

  // The interface's composite is drawn upright: the source's facts with orientation 1.
  auto drawn = open_image_by_extension(photo);
  const auto png = *encode_image(*drawn, {.format = EncodeFormat::Png});
  ASSERT_TRUE(save_edited_image_bytes(png, 100, 50, out("photo_edited.jpg"), "jpg", 90, photo));
  EXPECT_EQ(exif_of(out("photo_edited.jpg")), camera + "Orientation: 1\n");
  // Without a source path the saved file has none of the asked tags, so the facts in the save
  // above came from the path given last.
  ASSERT_TRUE(save_edited_image_bytes(png, 100, 50, out("bare.jpg"), "jpg", 90, std::nullopt));
  EXPECT_EQ(exif_of(out("bare.jpg")), "");
  // rfind with position 0 tests for a prefix. A source that cannot be read is an error, not a save
  // without its facts.
  EXPECT_EQ(save_edited_image_bytes(png, 100, 50, out("x.jpg"), "jpg", 90, out("gone.jpg")).error().rfind(
                "Failed to read the metadata of " + out("gone.jpg") + ": ", 0),
            0u);

  // A 16-bit PNG stays 16-bit through every step.
  const auto deep = out("deep.png");
  const std::string make_deep = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:duration=0.04 -frames:v 1 "
                                "-pix_fmt rgb48be '" + deep + "'";
  ASSERT_EQ(std::system(make_deep.c_str()), 0);
  // If ffmpeg had written 8 bits, the checks below would be comparing against the wrong starting
  // point.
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
  // Each case pairs an ffmpeg pixel format with the depth and colour type that both the source and
  // the saved file should have.
  for (const Case& c : {Case{"rgb16.png", "rgb48be", 16, 2}, Case{"rgb8.png", "rgb24", 8, 2}, Case{"grey16.png", "gray16be", 16, 0},
                        Case{"rgba8.png", "rgba", 8, 6}}) {
    const auto source = out(c.name);
    const std::string make = std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:duration=0.04 -frames:v 1 -pix_fmt ") +
                             c.pix_fmt + " '" + source + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << c.name;
    // After this step every case is 8-bit with four bands, so a 16-bit or grey result can only be
    // restored from the source file named in the save call.
    auto drawn = to_rgba8(*open_image_by_extension(source));
    ASSERT_TRUE(drawn) << c.name;
    const auto saved = out(std::string("saved-") + c.name);
    ASSERT_TRUE(save_edited_image_bytes(*encode_image(*drawn, {.format = EncodeFormat::Png}), 64, 32, saved, "png", 90, source));
    EXPECT_EQ(png_bit_depth(saved), c.depth) << c.name;
    EXPECT_EQ(png_colour_type(saved), c.colour_type) << c.name;
  }
}

// The page's quarter turn: (x, y) of a w x h picture goes to (h - 1 - y, x) clockwise.
struct Grid {
  std::uint32_t width, height;
  std::vector<std::uint8_t> cells;  // one value a pixel
  // Returns a new grid with width and height exchanged. In a 5x3 grid, clockwise moves cell (0, 0)
  // to index 0 * 3 + (3 - 1 - 0) = 2, the end of the first row; the other way moves it to (5 - 1 -
  // 0) * 3 + 0 = 12, the start of the last row.
  Grid turned(bool clockwise) const {
    Grid out{height, width, std::vector<std::uint8_t>(cells.size())};
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const auto target = clockwise ? x * height + (height - 1 - y) : (width - 1 - x) * height + y;
        out.cells[target] = cells[y * width + x];
      }
    }
    return out;
  }
  // Copies the rectangle row by row. It does no bounds check, so the caller must keep the
  // rectangle inside the grid.
  Grid cut(EditRect r) const {
    Grid out{r.width, r.height, {}};
    for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
      for (std::uint32_t x = r.x; x < r.x + r.width; ++x) out.cells.push_back(cells[y * width + x]);
    }
    return out;
  }
};

// Reads a file back as one value per pixel by taking the first band and stepping over the others.
// This describes the picture fully only if its colour bands are equal, as they are in the test
// below.
Grid grid_of(const std::string& path) {
  auto image = open_image_by_extension(path);
  auto pixels = image_pixels(*image).value();
  Grid grid{std::uint32_t(image_width(*image)), std::uint32_t(image_height(*image)), {}};
  for (std::size_t i = 0; i < pixels.size(); i += std::size_t(image_bands(*image))) grid.cells.push_back(pixels[i]);
  return grid;
}

// Each helper fills one of the two fields and leaves the other unset, as a valid step requires.
// The direction is not checked here, which lets the refusal cases pass \"up\".
ImageEditStep turn(const char* direction) { return {.rotate = direction}; }
ImageEditStep cut(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return {.crop = EditRect{x, y, w, h}};
}

TEST_F(ImageEdits, TheTransformTurnsAndCutsAsThePageDoes) {
  // A 5 x 3 grey picture whose every pixel holds its own number, so each one shows where it went.
  Grid source{5, 3, {}};
  // The values run from 0 to 140, all different and all within 8 bits.
  for (std::uint8_t i = 0; i < 15; ++i) source.cells.push_back(std::uint8_t(i * 10));
  std::vector<std::uint8_t> rgb;
  for (auto v : source.cells) rgb.insert(rgb.end(), {v, v, v});
  std::ofstream(out("n.png"), std::ios::binary)
      << *encode_image(*image_from_rgb(rgb, 5, 3), {.format = EncodeFormat::Png});
  struct Case {
    const char* name;
    std::vector<ImageEditStep> steps;
    Grid expected;
  };
  // Steps apply in order, and each rectangle counts in the picture that the steps before it left.
  // After a right turn 5x3 is 3x5, so cut(1, 2, 2, 3) reaches its far corner exactly, while in the
  // original its bottom edge, 2 + 3 = 5, would lie past the 3 rows.
  for (const auto& c : std::vector<Case>{
           {"no step", {}, source},
           {"right", {turn("right")}, source.turned(true)},
           {"left", {turn("left")}, source.turned(false)},
           {"a half turn", {turn("right"), turn("right")}, source.turned(true).turned(true)},
           {"there and back", {turn("left"), turn("right")}, source},
           {"cut", {cut(1, 1, 3, 2)}, source.cut({1, 1, 3, 2})},
           {"right then cut", {turn("right"), cut(1, 2, 2, 3)}, source.turned(true).cut({1, 2, 2, 3})},
           {"cut, left, cut", {cut(0, 0, 4, 3), turn("left"), cut(1, 1, 2, 3)},
            source.cut({0, 0, 4, 3}).turned(false).cut({1, 1, 2, 3})},
       }) {
    // PNG loses nothing, so the cells can be compared for exact equality.
    ASSERT_TRUE(transform_image_file(out("n.png"), c.steps, std::nullopt, out("t.png"), "png", std::nullopt)) << c.name;
    const auto got = grid_of(out("t.png"));
    EXPECT_EQ(std::tuple(got.width, got.height, got.cells), std::tuple(c.expected.width, c.expected.height, c.expected.cells))
        << c.name;
  }
  struct Refusal {
    std::vector<ImageEditStep> steps;
    const char* message;
  };
  // Steps are numbered from 0 in the messages, and a step must name exactly one action. The last
  // case would fit the stored width of 5 but not the width of 3 after the turn.
  for (const auto& r : std::vector<Refusal>{
           {{turn("up")}, "Invalid edit step 0: unknown rotation up"},
           {{turn("right"), ImageEditStep{}}, "Invalid edit step 1: it names neither a rotation nor a crop"},
           {{ImageEditStep{.rotate = "left", .crop = EditRect{0, 0, 1, 1}}}, "Invalid edit step 0: it names both a rotation and a crop"},
           // After the turn the picture is 3 x 5.
           {{turn("right"), cut(0, 0, 4, 1)}, "Crop rectangle (0, 0, 4x1) exceeds image bounds (3x5)"},
       }) {
    EXPECT_EQ(transform_image_file(out("n.png"), r.steps, std::nullopt, out("r.png"), "png", std::nullopt).error(),
              r.message);
    // A refusal at a later step must not leave the result of the earlier ones on disk.
    EXPECT_FALSE(fs::exists(out("r.png")));
  }
}

TEST_F(ImageEdits, TheTransformTurnsAPhotoAsShownAndKeepsItsCameraFacts) {
  // Stored 100 x 50, red above blue; orientation 6 shows it 50 x 100, blue left of red.
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) rgb.insert(rgb.end(), y < 25 ? std::initializer_list<std::uint8_t>{230, 20, 20}
                                                                : std::initializer_list<std::uint8_t>{20, 20, 230});
  }
  const auto photo = out("photo.jpg");
  std::ofstream(photo, std::ios::binary) << *encode_image(*image_from_rgb(rgb, 100, 50), {.format = EncodeFormat::Jpeg, .jpeg_quality = 95});
  const std::string tag = "exiftool -q -overwrite_original -Make=Canon '-DateTimeOriginal=2024:05:06 07:08:09' "
                          "-Orientation#=6 '" + photo + "'";
  ASSERT_EQ(std::system(tag.c_str()), 0);
  ASSERT_TRUE(transform_image_file(photo, {turn("right")}, std::nullopt, out("turned.jpg"), "jpg", 90));
  // The pixels were written upright, so the orientation has to become 1. A 6 left in place would
  // make viewers turn the picture once more.
  EXPECT_EQ(exif_of(out("turned.jpg")), "Make: Canon\nDateTimeOriginal: 2024:05:06 07:08:09\nOrientation: 1\n");
  // Turned right from upright: blue on top.
  auto turned = open_image_by_extension(out("turned.jpg"));
  ASSERT_EQ(std::pair(image_width(*turned), image_height(*turned)), std::pair(100, 50));
  const auto pixels = image_pixels(*turned).value();
  // JPEG changes colours slightly, so blue means more than 150 in the third band and less than 100
  // in the first, not the exact 230 and 20.
  auto blue_at = [&](int x, int y) { return pixels[(y * 100 + x) * 3 + 2] > 150 && pixels[(y * 100 + x) * 3] < 100; };
  // The colours meet at row 25. Rows 5 and 45 lie well away from it, where the blending at the
  // border cannot reach.
  EXPECT_TRUE(blue_at(50, 5));
  EXPECT_FALSE(blue_at(50, 45));
}

TEST_F(ImageEdits, WhatThePageDrewReplacesOnlyItsRectangleInTheSourcesBandsAndDepth) {
  // 4x3 pixels of four bytes. The loop below sets green and alpha to 255, which makes the patch
  // opaque.
  std::vector<std::uint8_t> green(4 * 3 * 4);
  for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  // The position counts in the picture after the steps, so the patch covers columns 2 to 5 and
  // rows 1 to 3 of the turned 8x16 picture.
  const ImagePatch patch{.x = 2, .y = 1, .image_data = base64(*encode_image(*image_from_rgba(green, 4, 3), {.format = EncodeFormat::Png}))};
  struct Case {
    const char* name;
    const char* pix_fmt;
    int depth;
    int colour_type;
  };
  for (const Case& c : {Case{"rgb16.png", "rgb48be", 16, 2}, Case{"rgb8.png", "rgb24", 8, 2},
                        Case{"grey16.png", "gray16be", 16, 0}, Case{"rgba8.png", "rgba", 8, 6}}) {
    const auto source = out(c.name);
    const std::string make = std::string("ffmpeg -v error -y -f lavfi -i color=c=white:size=16x8:duration=0.04 -frames:v 1 -pix_fmt ") +
                             c.pix_fmt + " '" + source + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << c.name;
    const auto saved = out(std::string("drawn-") + c.name);
    ASSERT_TRUE(transform_image_file(source, {turn("right")}, patch, saved, "png", std::nullopt)) << c.name;
    EXPECT_EQ(png_bit_depth(saved), c.depth) << c.name;
    EXPECT_EQ(png_colour_type(saved), c.colour_type) << c.name;
    // Brings each depth and band count to three 8-bit bands, so one pixel formula serves all four
    // cases.
    auto eight = to_srgb8(*open_image_by_extension(saved), true);
    ASSERT_EQ(std::pair(image_width(*eight), image_height(*eight)), std::pair(8, 16)) << c.name;
    const auto pixels = image_pixels(*eight).value();
    // Green inside the rectangle (or its grey for a grey source), the source's white around it.
    auto white = [&](int x, int y) {
      const auto* px = &pixels[(y * 8 + x) * 3];
      return px[0] > 240 && px[1] > 240 && px[2] > 240;
    };
    // These points lie just outside the patch: left of it, past its lower right corner, above it
    // and below it. An offset wrong by one pixel would colour at least one of them or leave a
    // corner below white.
    for (const auto& [x, y] : {std::pair(1, 1), std::pair(6, 4), std::pair(2, 0), std::pair(2, 4)}) {
      EXPECT_TRUE(white(x, y)) << c.name << " " << x << "," << y;
    }
    // Two opposite corners of the patch and one point within it.
    for (const auto& [x, y] : {std::pair(2, 1), std::pair(5, 3), std::pair(3, 2)}) {
      EXPECT_FALSE(white(x, y)) << c.name << " " << x << "," << y;
    }
  }
  // 6 + 4 = 10 is past the width of 8. The source here is the rgb8.png that the loop above made,
  // so this has to come after it.
  const ImagePatch outside{.x = 6, .y = 0, .image_data = patch.image_data};
  EXPECT_EQ(transform_image_file(out("rgb8.png"), {turn("right")}, outside, out("x.png"), "png", std::nullopt).error(),
            "Failed to load image from data: the changed area (6, 0, 4x3) lies outside the picture (8x16)");
  const ImagePatch garbled{.x = 0, .y = 0, .image_data = "not base64"};
  EXPECT_EQ(transform_image_file(out("rgb8.png"), {}, garbled, out("x.png"), "png", std::nullopt).error().rfind(
                "Failed to decode base64 image data: ", 0),
            0u);
}

TEST_F(ImageEdits, JpegDropsAlphaAndKeepsTheColoursUnderIt) {
  std::vector<std::uint8_t> rgba(8 * 8 * 4);
  // Every pixel is red but fully transparent.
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
  // Blending with black would bring red down to 0, and blending with white would raise green to
  // 255. Strong red with little green rules out both, and the margins allow for JPEG loss.
  EXPECT_GT(pixels[0], 200);
  EXPECT_LT(pixels[1], 60);
}

}  // namespace
}  // namespace quorex::media
