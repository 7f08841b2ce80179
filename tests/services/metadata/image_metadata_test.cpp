/*
 * Builds small JPEG, WebP, TIFF and PNG files in a temporary directory, runs the metadata summary
 * on them and compares the resulting map or error text with exact expectations. EXIF cases start
 * from a TiffSpec, which tiff_block turns into bytes and a container helper then wraps; PNG cases
 * are put together from chunks with their own checksums. Tests that expect a map go through
 * summary, which records an error as a test failure, while the PNG failure tests call
 * summarize_exif_fields directly to inspect the message. Many tests overwrite one path in a loop,
 * so each file must be read before the next is written.
 */
#include "services/metadata/image_metadata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "services/media/image_codec.h"
#include "services/metadata/exif_reader.h"
#include "services/metadata/png_text.h"
#include "services/metadata/tiff_writer.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::TiffSpec;

// The stream is a temporary that is destroyed at the end of the statement, so the bytes are
// flushed and the file closed before a test reads it. An existing file is truncated first, which
// lets loops reuse one name.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The cast to char keeps only the low eight bits, so be16(0x1234) gives the bytes 12 34. Values
// above 0xFFFF lose their upper half; be32 therefore passes the two halves separately.
std::string be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>(v >> 24)};
}

// Every channel of every pixel is 90, giving a flat grey picture with three bytes per pixel. The
// content is irrelevant to the tests; only the size and the container format matter.
std::string encoded_picture(std::uint32_t width, std::uint32_t height, media::EncodeFormat format) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3, 90);
  auto image = media::image_from_rgb(pixels, width, height);
  EXPECT_TRUE(image) << image.error();
  auto bytes = media::encode_image(*image, {.format = format});
  EXPECT_TRUE(bytes) << bytes.error();
  return *bytes;
}

// The segment length counts its own two bytes and the six of the Exif header but not the marker,
// hence size + 8. In all, ten bytes precede the TIFF block, a figure the truncation test relies
// on. The s suffix keeps the embedded NULs, and the 16-bit length limits the block to 65527 bytes.
std::string app1(const std::string& tiff) { return "\xFF\xE1"s + be16(static_cast<std::uint32_t>(tiff.size() + 8)) + "Exif\0\0"s + tiff; }

// A decodable JPEG with the block as an APP1 segment right after the start of image.
std::string jpeg_with_exif(const std::string& tiff, std::uint32_t width = 640, std::uint32_t height = 480) {
  // The first two bytes are the start-of-image marker. The new segment goes between them and the
  // rest of the encoder's output, so the picture data stays intact and the decoder can still
  // report its size.
  const std::string jpeg = encoded_picture(width, height, media::EncodeFormat::Jpeg);
  return jpeg.substr(0, 2) + app1(tiff) + jpeg.substr(2);
}

// RIFF chunks start at even offsets, so odd data gets one NUL after it that the size field leaves
// out. Five bytes of data give a size of 5 and a chunk of 8 + 5 + 1 = 14 bytes.
std::string riff_chunk(const std::string& fourcc, const std::string& data) {
  return fourcc + le32(static_cast<std::uint32_t>(data.size())) + data + (data.size() % 2 ? "\0"s : ""s);
}

// An extended WebP: VP8X with the EXIF flag, the encoder's image chunk, then the EXIF chunk.
std::string webp_with_exif(const std::string& exif_payload, std::uint32_t width = 64, std::uint32_t height = 48) {
  // Only the encoder's image chunk is kept: it may write metadata chunks of its own.
  const std::string encoded = encoded_picture(width, height, media::EncodeFormat::Webp);
  std::string image_chunk;
  // Chunks begin at 12, after "RIFF", the size and "WEBP". The loop needs a full eight-byte chunk
  // header to go on and stops at the first image chunk.
  for (std::size_t at = 12; at + 8 <= encoded.size() && image_chunk.empty();) {
    // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended and
    // setting all the higher bits of the size.
    const std::uint32_t size = static_cast<unsigned char>(encoded[at + 4]) |
                               static_cast<unsigned char>(encoded[at + 5]) << 8 |
                               static_cast<unsigned char>(encoded[at + 6]) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(encoded[at + 7])) << 24;
    // The step covers the header, the data and the pad byte of an odd size; without the pad, the
    // next header would be read one byte early.
    const std::size_t whole = 8 + size + (size & 1);
    if (encoded.compare(at, 4, "VP8 ") == 0 || encoded.compare(at, 4, "VP8L") == 0) image_chunk = encoded.substr(at, whole);
    at += whole;
  }
  EXPECT_FALSE(image_chunk.empty());
  // Little-endian with the top byte dropped, so values must stay below 2^24.
  auto u24 = [](std::uint32_t v) { return le32(v).substr(0, 3); };
  // VP8X stores each dimension minus one in three bytes, so a width of 64 is written as 63. With
  // the four flag bytes the payload is ten bytes long.
  const std::string vp8x = "\x08\0\0\0"s + u24(width - 1) + u24(height - 1);
  const std::string body = "WEBP"s + riff_chunk("VP8X", vp8x) + image_chunk + riff_chunk("EXIF", exif_payload);
  // The RIFF size covers everything after itself, including the "WEBP" tag that opens the body,
  // but not the eight bytes of "RIFF" and the size.
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// An error is recorded as a failure and turned into an empty map, so the calling test carries on.
// Use it only where the call is expected to succeed, which includes unreadable non-PNG files.
MetadataMap summary(const std::filesystem::path& path) {
  auto fields = summarize_exif_fields(path);
  EXPECT_TRUE(fields) << fields.error();
  return fields.value_or(MetadataMap{});
}

// Works on its own copy of the map, and keys that are absent are skipped, so one list can serve
// cases that hold different fields.
MetadataMap without_keys(MetadataMap fields, const std::vector<std::string_view>& keys) {
  for (const auto key : keys) {
    if (const auto it = fields.find(key); it != fields.end()) fields.erase(it);
  }
  return fields;
}

// A camera's fields across all four directories, an unknown type and a thumbnail directory.
TiffSpec camera_spec(bool little_endian) {
  using namespace testing;
  TiffSpec spec;
  spec.little_endian = little_endian;
  // Tag 50000 has type 99, which TIFF does not define. Its count of 3 and raw value of 1234 are
  // expected back as "Unknown(99, 3, 1234)" rather than being dropped.
  spec.ifd0 = {tiff_ascii(271, "Canon"), tiff_ascii(272, "Canon EOS R5"), tiff_shorts(274, {6}),
               tiff_rationals(282, {{72, 1}}), tiff_ascii(306, "2024:05:01 10:20:30"),
               tiff_raw(50000, 99, 3, 1234)};
  // The values probe conversions: -35 is stored as its unsigned bit pattern and read back through
  // signed type 10, and 65535 as signed type 8 becomes -1. The user comment must lose its
  // eight-byte character code and trailing NULs. Tag 34867 comes before 34855, yet ISO must be
  // 100, so the choice cannot simply be the first one found.
  spec.exif = {tiff_rationals(33434, {{1, 200}}),
               tiff_rationals(33437, {{28, 10}}),
               tiff_shorts(34867, {400}),
               tiff_shorts(34855, {100}),
               tiff_undefined(36864, "0232"),
               tiff_undefined(37510, "ASCII\0\0\0Hello\0\0"s),
               tiff_rationals(37386, {{static_cast<std::uint32_t>(-35), 1}}, 10),
               tiff_doubles(41000, {0.1, 1e21}),
               tiff_floats(41001, {2.0f}),
               tiff_bytes(41002, 1, "\x01\x02\xFF"s),
               tiff_shorts(41003, {65535, 7}, 8)};
  // Tag 271 means the make only in the TIFF directories. Repeating the number here checks that
  // names are looked up by directory as well as by number.
  spec.gps = {tiff_ascii(1, "N"), tiff_ascii(271, "not a make")};
  spec.interop = {tiff_ascii(1, "R98")};
  // Repeats tag 271 from IFD0 to pin down both collision rules: "Make" takes the later value,
  // while "Tag_Tag(Tiff, 271)" keeps the earlier one.
  spec.ifd1 = {tiff_ascii(271, "Thumbnail maker"), tiff_longs(513, {4321})};
  return spec;
}

// What camera_spec gives, besides the pointer fields and the pixel size.
const MetadataMap kCameraFields = {
    {"Make", "Thumbnail maker"},  // the thumbnail's named field comes last and stays
    {"Model", "Canon EOS R5"},
    {"Orientation", "6"},
    {"XResolution", "72/1"},
    {"DateTime", "2024:05:01 10:20:30"},
    {"ExposureTime", "1/200"},
    {"FNumber", "28/10"},
    {"ISO", "100"},  // the sensitivity tag cameras write, before the older ISO speed tag
    {"ExifVersion", "0232"},
    {"UserComment", "Hello"},
    {"FocalLength", "-35/1"},
    {"Tag_Tag(Tiff, 271)", "Canon"},  // the main image's tagged field comes first and stays
    {"Tag_Tag(Tiff, 272)", "Canon EOS R5"},
    {"Tag_Tag(Tiff, 274)", "6"},
    {"Tag_Tag(Tiff, 282)", "72/1"},
    {"Tag_Tag(Tiff, 306)", "2024:05:01 10:20:30"},
    {"Tag_Tag(Tiff, 50000)", "Unknown(99, 3, 1234)"},
    {"Tag_Tag(Exif, 33434)", "1/200"},
    {"Tag_Tag(Exif, 33437)", "28/10"},
    {"Tag_Tag(Exif, 34867)", "400"},
    {"Tag_Tag(Exif, 34855)", "100"},
    {"Tag_Tag(Exif, 36864)", "0232"},
    {"Tag_Tag(Exif, 37510)", "Hello"},
    {"Tag_Tag(Exif, 37386)", "-35/1"},
    {"Tag_Tag(Exif, 41000)", "0.1, 1000000000000000000000"},
    {"Tag_Tag(Exif, 41001)", "2"},
    {"Tag_Tag(Exif, 41002)", "Byte([1, 2, 255])"},
    {"Tag_Tag(Exif, 41003)", "-1, 7"},
    {"Tag_Tag(Gps, 1)", "N"},
    {"Tag_Tag(Gps, 271)", "not a make"},
    {"Tag_Tag(Interop, 1)", "R98"},
    {"Tag_Tag(Tiff, 513)", "4321"},
};

// These fields hold offsets that depend on how the block is laid out. The container test checks
// only that they are present and then removes them before comparing.
const std::vector<std::string_view> kPointerKeys = {"Tag_Tag(Tiff, 34665)", "Tag_Tag(Tiff, 34853)",
                                                                  "Tag_Tag(Exif, 40965)"};

// A null width or height means that no such key is expected. The maker is a plain function
// pointer, so the lambdas in the table must not capture anything.
struct ContainerCase {
  const char* name;
  const char* file_name;
  std::string (*make)(const std::string& tiff);
  const char* width;
  const char* height;
};

TEST(ImageMetadata, CameraFieldsReadTheSameFromEveryContainerAndByteOrder) {
  const std::vector<ContainerCase> containers = {
      {"jpeg", "photo.jpg", [](const std::string& t) { return jpeg_with_exif(t); }, "640", "480"},
      {"upper-case jpeg name", "photo.JPEG", [](const std::string& t) { return jpeg_with_exif(t); }, "640", "480"},
      {"webp", "photo.webp", [](const std::string& t) { return webp_with_exif(t); }, "64", "48"},
      {"webp with exif header", "photo.webp", [](const std::string& t) { return webp_with_exif("Exif\0\0"s + t); },
       "64", "48"},
      {"tiff", "photo.tif", [](const std::string& t) { return t; }, nullptr, nullptr},
  };
  TempDir dir;
  for (const auto& container : containers) {
    for (const bool little : {true, false}) {
      SCOPED_TRACE(std::string(container.name) + (little ? " little-endian" : " big-endian"));
      const auto path = dir.path() / container.file_name;
      write_file(path, container.make(testing::tiff_block(camera_spec(little))));
      const MetadataMap fields = summary(path);
      for (const auto key : kPointerKeys) EXPECT_TRUE(fields.contains(key)) << key;
      // The expectation is the shared field list plus the container's pixel size. The bare TIFF
      // block describes no picture, so it gets neither key, and an unexpected Width or Height
      // would fail the exact comparison.
      EXPECT_EQ(without_keys(fields, kPointerKeys), [&] {
        MetadataMap expected = kCameraFields;
        if (container.width) expected.emplace("Width", container.width);
        if (container.height) expected.emplace("Height", container.height);
        return expected;
      }());
    }
  }
}

// Each tag is tested alone here, and either must supply ISO. The case with both present is covered
// by the camera fields, where 100 from tag 34855 wins over 400 from 34867.
TEST(ImageMetadata, IsoFallsBackToTheIsoSpeedTagOnlyWithoutTheSensitivityTag) {
  TempDir dir;
  TiffSpec spec;
  spec.exif = {testing::tiff_shorts(34867, {400})};
  write_file(dir.path() / "old.jpg", jpeg_with_exif(testing::tiff_block(spec)));
  EXPECT_EQ(summary(dir.path() / "old.jpg").at("ISO"), "400");
  // Assigning replaces the whole list, so the older tag from the first half is gone.
  spec.exif = {testing::tiff_shorts(34855, {200})};
  write_file(dir.path() / "camera.jpg", jpeg_with_exif(testing::tiff_block(spec)));
  EXPECT_EQ(summary(dir.path() / "camera.jpg").at("ISO"), "200");
}

TEST(ImageMetadata, CameraModelIsUnderModel) {
  TempDir dir;
  TiffSpec spec;
  spec.ifd0 = {testing::tiff_ascii(272, "PowerShot G7 X")};
  write_file(dir.path() / "a.jpg", jpeg_with_exif(testing::tiff_block(spec)));
  // A missing key makes at throw, which the test framework also reports as a failure.
  EXPECT_EQ(summary(dir.path() / "a.jpg").at("Model"), "PowerShot G7 X");
}

TEST(ImageMetadata, PixelSizeComesFromTheDecoderOnlyWhereExifLacksIt) {
  using namespace testing;
  struct Case {
    const char* name;
    std::string bytes;
    MetadataMap expected;
  };
  // The EXIF size deliberately disagrees with the 640x480 pixels, so the result shows which source
  // was used. With both tags the answer is 4000x3000; with the width alone it is 4000 from EXIF
  // and 480 from the decoder.
  TiffSpec both;
  both.exif = {tiff_longs(40962, {4000}), tiff_shorts(40963, {3000})};
  TiffSpec width_only;
  width_only.exif = {tiff_longs(40962, {4000})};
  const std::vector<Case> cases = {
      {"no exif", encoded_picture(640, 480, media::EncodeFormat::Jpeg), {{"Width", "640"}, {"Height", "480"}}},
      {"exif size kept though the pixels differ", jpeg_with_exif(tiff_block(both)), {{"Width", "4000"}, {"Height", "3000"}}},
      {"missing height decoded", jpeg_with_exif(tiff_block(width_only)), {{"Width", "4000"}, {"Height", "480"}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir.path() / "p.jpg", c.bytes);
    // The raw tagged fields are removed so that each expectation lists only the named size.
    EXPECT_EQ(without_keys(summary(dir.path() / "p.jpg"),
                           {"Tag_Tag(Tiff, 34665)", "Tag_Tag(Exif, 40962)", "Tag_Tag(Exif, 40963)"}),
              c.expected)
        << c.name;
  }
}

TEST(ImageMetadata, BranchIsChosenByTheNameAndUnreadableFilesGiveEmptyMaps) {
  TempDir dir;
  TiffSpec spec;
  spec.ifd0 = {testing::tiff_ascii(272, "X100")};
  spec.exif = {testing::tiff_longs(40962, {10}), testing::tiff_longs(40963, {20})};
  // The same valid JPEG is stored under every name in the table, so a difference in the result can
  // come only from the file name. It even holds EXIF sizes, which must not appear for an
  // unsupported extension.
  const std::string jpeg = jpeg_with_exif(testing::tiff_block(spec));
  struct Case {
    std::string name;
    bool has_model;
  };
  // Case is ignored, and only the last extension counts, so photo.jpg.bak is not read as a JPEG.
  // JPEG bytes named photo.TiFf still give the model. The name with byte FF is not valid UTF-8 and
  // must be handled as an unknown extension.
  const std::vector<Case> cases = {
      {"photo.JPG", true}, {"photo.TiFf", true}, {"photo.heic", false}, {"photo", false},
      {"photo.jp\xFFg", false}, {"photo.jpg.bak", false},
  };
  for (const auto& c : cases) {
    write_file(dir.path() / c.name, jpeg);
    EXPECT_EQ(summary(dir.path() / c.name).contains("Model"), c.has_model) << c.name;
  }
  EXPECT_EQ(summary(dir.path() / "photo.heic"), MetadataMap{});
  EXPECT_EQ(summary(dir.path() / "missing.jpg"), MetadataMap{});
  write_file(dir.path() / "text.jpg", "not a picture at all");
  EXPECT_EQ(summary(dir.path() / "text.jpg"), MetadataMap{});
  // Opening a named pipe for reading normally blocks until a writer appears, and there is none
  // here. The call must turn the pipe down by its file type, or the test would hang.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(summary(dir.path() / "pipe.jpg"), MetadataMap{});
  for (const char* name : {"empty.webp", "empty.jpg", "empty.tif"}) {
    write_file(dir.path() / name, "");
    EXPECT_EQ(summary(dir.path() / name), MetadataMap{}) << name;
  }
}

// Overwrites four bytes without changing the length, so all other offsets in the block stay valid.
// The block must be little-endian.
void patch_u32_le(std::string& bytes, std::size_t at, std::uint32_t value) { bytes.replace(at, 4, le32(value)); }

TEST(ImageMetadata, LyingDirectoriesAndOffsetsAreSkipped) {
  using namespace testing;
  // Exactly one entry, because a later case computes the position of the IFD1 link from that. The
  // Nikon entry is sound, so it must survive when a neighbouring entry is bad.
  const auto base = [] {
    TiffSpec spec;
    spec.ifd0 = {tiff_ascii(271, "Nikon")};
    return spec;
  };
  struct Case {
    const char* name;
    std::string bytes;
    MetadataMap expected;
  };
  std::vector<Case> cases;
  {
    TiffSpec s = base();
    // The arguments after the tag are type, count and the raw value field. Twenty characters do
    // not fit in the four-byte field, so it is taken as an offset, here far beyond the block.
    s.ifd0.push_back(tiff_raw(272, 2, 20, 0xFFFFFF00));
    cases.push_back({"value offset past the end", tiff_block(s), {{"Make", "Nikon"}, {"Tag_Tag(Tiff, 271)", "Nikon"}}});
  }
  {
    TiffSpec s = base();
    // Products of count and item size are the trap. 0x7FFFFFFF shorts need 4294967294 bytes, just
    // within 32 bits, while 0xFFFFFFFF eight-byte doubles need 34359738360, which would wrap in
    // 32-bit arithmetic.
    s.ifd0.push_back(tiff_raw(273, 3, 0x7FFFFFFF, 8));
    s.ifd0.push_back(tiff_raw(279, 12, 0xFFFFFFFF, 8));
    cases.push_back({"huge counts", tiff_block(s), {{"Make", "Nikon"}, {"Tag_Tag(Tiff, 271)", "Nikon"}}});
  }
  {
    TiffSpec s = base();
    // The offset of 8 is valid, but 1000 longs take 4000 bytes from there, more than this small
    // block holds.
    s.ifd0.push_back(tiff_raw(273, 4, 1000, 8));
    cases.push_back({"count past the end", tiff_block(s), {{"Make", "Nikon"}, {"Tag_Tag(Tiff, 271)", "Nikon"}}});
  }
  {
    TiffSpec s = base();
    // Offset 8 is where IFD0 itself starts. The pointer is still listed with its value, but the
    // directory must not be read again as Exif, so no Exif-labelled copy of tag 271 may appear.
    s.ifd0.push_back(tiff_raw(34665, 4, 1, 8));
    cases.push_back({"exif pointer back at IFD0", tiff_block(s),
                     {{"Make", "Nikon"}, {"Tag_Tag(Tiff, 271)", "Nikon"}, {"Tag_Tag(Tiff, 34665)", "8"}}});
  }
  {
    TiffSpec s = base();
    // A pointer that leads nowhere is still an ordinary readable number, so it stays in the map as
    // 4294967040 although nothing is read from it.
    s.ifd0.push_back(tiff_raw(34665, 4, 1, 0xFFFFFF00));
    cases.push_back({"exif pointer past the end", tiff_block(s),
                     {{"Make", "Nikon"}, {"Tag_Tag(Tiff, 271)", "Nikon"}, {"Tag_Tag(Tiff, 34665)", "4294967040"}}});
  }
  {
    std::string b = tiff_block(base());
    // IFD0 starts at 8, its entry count takes two bytes and its single entry twelve, which puts
    // the link to the next directory at 22. Reading IFD0 twice would give the same fields, so what
    // this case guards is mainly that the walk ends.
    patch_u32_le(b, 8 + 2 + 12, 8);
    cases.push_back({"IFD1 link back at IFD0", b, {{"Make", "Nikon"}, {"Tag_Tag(Tiff, 271)", "Nikon"}}});
  }
  {
    std::string b = tiff_block(base());
    // Bytes 4 to 7 of the header hold the offset of IFD0. With no directory to start from, the map
    // is empty.
    patch_u32_le(b, 4, 0xFFFFFFF0);
    cases.push_back({"IFD0 past the end", b, {}});
  }
  {
    std::string b = tiff_block(base());
    // A count of 65535 entries would need 786420 bytes. Unlike a bad single entry, this discards
    // the whole directory, including the sound Nikon entry.
    b.replace(8, 2, "\xFF\xFF");
    cases.push_back({"entry count past the end", b, {}});
  }
  {
    std::string b = tiff_block(base());
    // The character '+' is 43, the BigTIFF version number, in place of the classic 42. That format
    // has a different layout, so the block is not read at all.
    b.replace(2, 2, "+\0"s);
    cases.push_back({"big tiff", b, {}});
  }
  TempDir dir;
  for (const auto& c : cases) {
    // Every block is read both as a bare TIFF and inside a JPEG, and both must give the same
    // fields. The size keys are removed because the JPEG also has 16x16 pixels to report.
    write_file(dir.path() / "lie.tif", c.bytes);
    EXPECT_EQ(without_keys(summary(dir.path() / "lie.tif"), {"Width", "Height"}), c.expected) << c.name;
    write_file(dir.path() / "lie.jpg", jpeg_with_exif(c.bytes, 16, 16));
    EXPECT_EQ(without_keys(summary(dir.path() / "lie.jpg"), {"Width", "Height"}), c.expected) << c.name << " in jpeg";
  }
}

TEST(ImageMetadata, TruncatedContainersKeepWhatTheyHold) {
  // Without a thumbnail directory, so that no cut changes which named value stays.
  TiffSpec spec = camera_spec(true);
  spec.ifd1.clear();
  const std::string tiff = testing::tiff_block(spec);
  struct Case {
    const char* name;
    const char* file_name;
    std::string bytes;
    // Length of the file up to the last byte of the TIFF block. In the JPEG that is 2 bytes of
    // start marker, 10 of segment header and the block; in the WebP, where EXIF is the last chunk,
    // it is the whole file less a possible pad byte.
    std::size_t block_end;
  };
  const std::string jpeg = jpeg_with_exif(tiff, 16, 16);
  const std::string webp = webp_with_exif(tiff, 16, 16);
  const std::vector<Case> cases = {
      {"jpeg", "cut.jpg", jpeg, 2 + 10 + tiff.size()},
      {"webp", "cut.webp", webp, webp.size() - (tiff.size() % 2)},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir.path() / c.file_name;
    write_file(path, c.bytes);
    const MetadataMap full = without_keys(summary(path), {"Width", "Height"});
    // Makes sure the reference really holds the camera's fields; against an empty one the final
    // comparison would prove little.
    ASSERT_EQ(full.at("Model"), "Canon EOS R5") << c.name;
    // Tries every cut inside the block, starting with an empty file. A shorter file may lose
    // fields, but whatever it still reports must exist in the full result with the same value, so
    // no half-read value may slip through.
    for (std::size_t length = 0; length < c.block_end; ++length) {
      write_file(path, c.bytes.substr(0, length));
      for (const auto& [key, value] : without_keys(summary(path), {"Width", "Height"})) {
        ASSERT_TRUE(full.contains(key)) << c.name << " cut at " << length << ": " << key;
        ASSERT_EQ(full.at(key), value) << c.name << " cut at " << length << ": " << key;
      }
    }
    // With the block complete, nothing may be missing, even though the rest of the JPEG or the
    // WebP pad byte is gone.
    write_file(path, c.bytes.substr(0, c.block_end));
    EXPECT_EQ(without_keys(summary(path), {"Width", "Height"}), full) << c.name << " cut after the block";
  }
}

// PNG files made chunk by chunk.
std::string png_chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return be32(static_cast<std::uint32_t>(data.size())) + body + be32(static_cast<std::uint32_t>(crc));
}

std::string deflated(const std::string& text) {
  // compressBound gives the worst-case size for the buffer. compress then overwrites size with the
  // number of bytes actually used, and the string is cut to that.
  uLongf size = ::compressBound(text.size());
  std::string out(size, '\0');
  EXPECT_EQ(::compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                       text.size()),
            Z_OK);
  out.resize(size);
  return out;
}

std::string png_file(std::uint32_t width, std::uint32_t height, int depth, int color_type,
                     const std::vector<std::string>& chunks) {
  std::string out = "\x89PNG\r\n\x1A\n"s;
  // The header data is 13 bytes: two four-byte dimensions, then depth, colour type and three zero
  // bytes for compression, filter and interlace. With the signature and chunk framing, the file is
  // 33 bytes long at this point.
  out += png_chunk("IHDR", be32(width) + be32(height) + std::string{static_cast<char>(depth),
                                                                    static_cast<char>(color_type), 0, 0, 0});
  // Indexed colour requires a palette before the image data; six bytes make two entries.
  if (color_type == 3) out += png_chunk("PLTE", std::string(6, '\x10'));
  for (const auto& chunk : chunks) out += chunk;
  // Reading stops at the image data, so its content does not matter.
  out += png_chunk("IDAT", deflated(std::string(16, '\0')));
  out += png_chunk("IEND", "");
  return out;
}

std::string text_chunk(const std::string& key, const std::string& text) { return png_chunk("tEXt", key + '\0' + text); }
// Takes bytes that are already compressed, so a test can also pass data that will not inflate. The
// first NUL ends the key and the second is the compression method.
std::string ztxt_chunk(const std::string& key, const std::string& compressed) {
  return png_chunk("zTXt", key + "\0\0"s + compressed);
}
// After the key come the compression flag and method, the language "de" and an empty translated
// key, each of the last two ended by a NUL. With compress true and deflate false, the flag claims
// compression but the text is stored raw.
std::string itxt_chunk(const std::string& key, const std::string& text, bool compress, bool deflate = true) {
  return png_chunk("iTXt", key + '\0' + (compress ? "\x01\0"s : "\0\0"s) + "de\0"s + "\0"s +
                               (compress && deflate ? deflated(text) : text));
}

TEST(ImageMetadata, PngTextChunksAndHeader) {
  // Repeated keys test precedence: "Note" has its zTXt chunk first and must keep that text, while
  // the later of two "Comment" chunks wins. "Width" must give way to the header's 3. The two
  // oversized texts inflate to 9437184 bytes each.
  const std::vector<std::string> chunks = {
      ztxt_chunk("Note", deflated("from zTXt")),
      text_chunk("Note", "from tEXt"),
      text_chunk("Comment", "first"),
      text_chunk("Comment", "second"),
      text_chunk("Width", "999"),
      text_chunk("Place", "M\xFCnchen"),
      ztxt_chunk("Title", deflated("Zipped title")),
      ztxt_chunk("Broken", "definitely not deflate data"),
      ztxt_chunk("Bomb", deflated(std::string(std::size_t{9} << 20, 'a'))),
      itxt_chunk("Author", "Zo\xC3\xAB", false),
      itxt_chunk("Description", "L\xC3\xA4ngere Beschreibung", true),
      itxt_chunk("Invalid", "bad \xFF byte", false),
      itxt_chunk("Garbled", "not deflate data", true, false),
      itxt_chunk("Huge", std::string(std::size_t{9} << 20, 'b'), true),
  };
  TempDir dir;
  write_file(dir.path() / "text.png", png_file(3, 2, 8, 2, chunks));
  // Bad compressed text ends differently by chunk type: the zTXt keys "Broken" and "Bomb" are
  // absent, while the iTXt keys "Garbled" and "Huge" stay with empty values. The Latin-1 byte FC
  // in "Place" becomes the UTF-8 pair C3 BC, and an invalid byte in iTXt becomes the replacement
  // character.
  const MetadataMap expected = {
      {"Note", "from zTXt"},
      {"Comment", "second"},
      {"Place", "M\xC3\xBCnchen"},
      {"Title", "Zipped title"},
      {"Author", "Zo\xC3\xAB"},
      {"Description", "L\xC3\xA4ngere Beschreibung"},
      {"Invalid", "bad \uFFFD byte"},
      {"Garbled", ""},
      {"Huge", ""},
      {"Width", "3"},
      {"Height", "2"},
      {"BitDepth", "Eight"},
      {"ColorType", "Rgb"},
  };
  EXPECT_EQ(summary(dir.path() / "text.png"), expected);
}

TEST(ImageMetadata, PngHeaderNamesDepthAndColourType) {
  struct Case {
    int depth;
    int color_type;
    const char* depth_name;
    const char* type_name;
  };
  const std::vector<Case> cases = {
      {1, 0, "One", "Grayscale"},  {2, 3, "Two", "Indexed"},        {4, 0, "Four", "Grayscale"},
      {8, 4, "Eight", "GrayscaleAlpha"}, {16, 2, "Sixteen", "Rgb"}, {16, 6, "Sixteen", "Rgba"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // The width of 2000000 has no matching pixels in the 16 bytes of image data, so the answer
    // must come from the header alone. The upper-case extension checks that the PNG branch ignores
    // case too.
    write_file(dir.path() / "h.PNG", png_file(2'000'000, 7, c.depth, c.color_type, {}));
    const MetadataMap expected = {
        {"Width", "2000000"}, {"Height", "7"}, {"BitDepth", c.depth_name}, {"ColorType", c.type_name}};
    EXPECT_EQ(summary(dir.path() / "h.PNG"), expected) << c.depth << "/" << c.color_type;
  }
}

TEST(ImageMetadata, PngFailuresNameThePathAndReason) {
  TempDir dir;
  const std::string whole = png_file(4, 4, 8, 6, {text_chunk("Comment", "x")});
  write_file(dir.path() / "jpeg.png", encoded_picture(8, 8, media::EncodeFormat::Jpeg));
  // Twenty bytes are the signature, the IHDR length and type, and only the first four bytes of its
  // data.
  write_file(dir.path() / "cut.png", whole.substr(0, 20));
  write_file(dir.path() / "bad\xFF.png", "");
  std::filesystem::create_directory(dir.path() / "folder.png");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
  // Messages contain the full path, so the expectations are built from the temporary directory's
  // name.
  const std::string shown = dir.path().string() + "/";
  struct Case {
    const char* name;
    std::string message;
  };
  // Opening and reading have separate prefixes. The missing file and the pipe are refused at
  // opening, while the directory fails only when read. In the message, a name that is not UTF-8
  // shows the replacement character for the bad byte.
  const std::vector<Case> cases = {
      {"missing.png", "Failed to open PNG file " + shown + "missing.png: No such file or directory (os error 2)"},
      {"pipe.png", "Failed to open PNG file " + shown + "pipe.png: not a regular file (a named pipe)"},
      {"jpeg.png", "Failed to read PNG info from " + shown + "jpeg.png: Not a PNG file"},
      {"cut.png", "Failed to read PNG info from " + shown + "cut.png: unexpected end of file"},
      {"bad\xFF.png", "Failed to read PNG info from " + shown + "bad\uFFFD.png: unexpected end of file"},
      {"folder.png", "Failed to read PNG info from " + shown + "folder.png: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    const auto result = summarize_exif_fields(dir.path() / c.name);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.message);
  }
}

// 41 bytes whose zTXt chunk claims 0x6F72541F bytes once took 1.8 GB to be found cut short.
TEST(ImageMetadata, AChunkClaimingMoreThanTheFileHoldsCostsNoMemory) {
  // The first 33 bytes are the signature and the complete IHDR chunk. Only the length and type of
  // the next chunk follow, so none of the 1869763615 bytes it claims are there.
  const std::string crafted = png_file(4, 4, 8, 6, {}).substr(0, 33) + be32(0x6F72541F) + "zTXt";
  ASSERT_EQ(crafted.size(), 41u);
  TempDir dir;
  write_file(dir.path() / "z.png", crafted);
  // Created before both reads so that its rise covers the file and the in-memory path together.
  // The limit of 64 MiB is far below the claimed length, so reserving that much up front would
  // fail the test.
  const testing::PeakMemory memory;
  const auto from_file = summarize_exif_fields(dir.path() / "z.png");
  const auto from_bytes = read_png_summary_bytes(crafted);
  EXPECT_LT(memory.rise(), std::int64_t{64} << 20);
  ASSERT_FALSE(from_file);
  EXPECT_EQ(from_file.error(), "Failed to read PNG info from " + (dir.path() / "z.png").string() +
                                   ": unexpected end of file");
  ASSERT_FALSE(from_bytes);
  // The in-memory reader knows no path, so its error is the bare reason that the file version puts
  // after its prefix.
  EXPECT_EQ(from_bytes.error(), "unexpected end of file");
}

TEST(ImageMetadata, ExtractorServesTheImageExtensions) {
  const auto extractor = make_image_extractor();
  EXPECT_EQ(extractor->kind(), MetadataKind::image);
  // The begin and end iterators come from two separate calls, so extensions() must refer to the
  // same storage each time. The comparison also fixes the order of the list.
  const std::vector<std::string_view> extensions(extractor->extensions().begin(), extractor->extensions().end());
  EXPECT_EQ(extensions, (std::vector<std::string_view>{"jpg", "jpeg", "png", "tiff", "tif", "webp"}));
  TempDir dir;
  write_file(dir.path() / "x.png", "junk");
  // The error must come through the timeout wrapper with its prefix unchanged. Only the prefix is
  // compared, which leaves the reason given for the four junk bytes open.
  const auto timed = extractor->extract_with_timeout(dir.path() / "x.png");
  ASSERT_FALSE(timed);
  EXPECT_TRUE(timed.error().starts_with("Failed to read PNG info from ")) << timed.error();
}

}  // namespace
}  // namespace quorex::metadata
