/*
 * Builds a small DNG around a real JPEG and asks for a thumbnail of it, with the installed
 * ExifTool reading the preview out. The fixture puts a counting wrapper in front of ExifTool, so
 * the test can tell a cached answer from a repeated extraction. The thumbnail is made from the RAW
 * proxy, and its file name is checked against a key computed from that proxy's path and
 * modification time. A file that holds no preview must end in a fixed error.
 */
#include "services/media/image_thumbnail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "services/media/media_fixture.h"
#include "services/media/thumbnail_cache.h"
#include "services/metadata/tool_discovery.h"
#include "support/home_env.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;

// A camera RAW file as a DNG writer lays it out: IFD0 the reduced-size JPEG preview, its
// SubIFD an 8 × 8 colour filter mosaic.
std::string tiny_dng(const std::string& jpeg, std::uint32_t width, std::uint32_t height) {
  // One 12-byte directory entry. The word is the value itself when it fits into four bytes,
  // otherwise the offset of the data: three 16-bit samples need six bytes, so their entry points
  // to bits.
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, word;
  };
  std::string out = std::string("II*\0", 4);
  // Both writers copy the machine's own byte order, which agrees with the II mark on a
  // little-endian host.
  const auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  const auto ifd_size = [](std::size_t entries) { return std::uint32_t(2 + 12 * entries + 4); };
  constexpr std::uint32_t kIfd0 = 8, kIfd0Entries = 13, kSubEntries = 12;
  // Each offset is the end of the block before it: the first directory takes 2 + 12 * 13 + 4 = 162
  // bytes, so sub is 170, bits 320, model 328, raw 340 and preview 404. The appends below must
  // keep this order and these sizes.
  const std::uint32_t sub = kIfd0 + ifd_size(kIfd0Entries);
  const std::uint32_t bits = sub + ifd_size(kSubEntries);  // 8, 8, 8 and a pad
  const std::uint32_t model = bits + 8;                    // "Quorex Test" and its zero
  const std::uint32_t raw = model + 12;
  const std::uint32_t preview = raw + 64;
  // The entry count must equal kIfd0Entries, or all later offsets shift. TIFF also wants the tags
  // in ascending order, so a new entry goes in at its place.
  const std::vector<Entry> ifd0{{254, 4, 1, 1},      {256, 4, 1, width},       {257, 4, 1, height},
                                {258, 3, 3, bits},   {259, 3, 1, 7},           {262, 3, 1, 6},
                                {273, 4, 1, preview}, {277, 3, 1, 3},          {278, 4, 1, height},
                                {279, 4, 1, std::uint32_t(jpeg.size())},       {330, 4, 1, sub},
                                {50706, 1, 4, 0x00000401},                     {50708, 2, 12, model}};
  const std::vector<Entry> mosaic{{254, 4, 1, 0},  {256, 4, 1, 8},   {257, 4, 1, 8},     {258, 3, 1, 8},
                                  {259, 3, 1, 1},  {262, 3, 1, 32803}, {273, 4, 1, raw}, {277, 3, 1, 1},
                                  {278, 4, 1, 8},  {279, 4, 1, 64},  {33421, 3, 2, 0x00020002}, {33422, 1, 4, 0x02010100}};
  u32(kIfd0);
  for (const auto* ifd : {&ifd0, &mosaic}) {
    u16(std::uint16_t(ifd->size()));
    for (const auto& e : *ifd) {
      u16(e.tag);
      u16(e.type);
      u32(e.count);
      u32(e.word);
    }
    // Zero as the next-directory offset ends the chain; the mosaic is reached through tag 330
    // instead.
    u32(0);
  }
  for (int i = 0; i < 3; ++i) u16(8);
  u16(0);
  out.append("Quorex Test", 12);
  for (int i = 0; i < 64; ++i) out.push_back(char(i * 4));
  return out + jpeg;
}

class RawThumbnail : public ::testing::Test {
 protected:
  // A skip here leaves cache null, which is harmless because GoogleTest then does not run the test
  // body.
  void SetUp() override {
    installed = metadata::find_on_search_path("/usr/bin", "exiftool");
    if (!installed) GTEST_SKIP() << "exiftool is not installed";
    auto activated = artifact_cache::activate_artifact_cache(env.cache());
    ASSERT_TRUE(activated) << activated.error();
    cache = *activated;
    // The installed ExifTool behind a wrapper that counts its runs.
    fs::create_directories(bin());
    testing::write_executable(exiftool(), "#!/bin/sh\necho run >> '" + (bin() / "runs").string() + "'\nexec '" +
                                              installed->string() + "' \"$@\"\n");
  }

  fs::path bin() const { return dir.path() / "bin"; }
  fs::path exiftool() const { return bin() / "exiftool"; }
  // Counts the lines the wrapper appended. Before the first run the file is missing and the count
  // is 0.
  std::size_t exiftool_runs() const {
    std::ifstream in(bin() / "runs");
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  testing::HomeEnv env;
  testing::TempDir dir;
  std::optional<fs::path> installed;
  std::shared_ptr<artifact_cache::ArtifactCache> cache;
};

TEST_F(RawThumbnail, ARawFileIsThumbnailedFromItsEmbeddedPreviewUnderTheProxysKey) {
  testing::write_picture(dir.path() / "preview.jpg", 640, 480);
  const auto raw = dir.path() / "shot.dng";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // ExifTool opens it.
  std::ofstream(raw, std::ios::binary) << tiny_dng(testing::file_bytes(dir.path() / "preview.jpg"), 640, 480);

  const auto made = image_thumbnail(*cache, raw.string(), 128, "jpg", 80, std::nullopt, exiftool());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(testing::picture_size(*made), (PixelSize{128, 96}));
  // With neither tool given, this succeeds because the thumbnail request already published the
  // proxy.
  const auto proxy = get_or_create_raw_proxy(*cache, raw.string(), std::nullopt, std::nullopt);
  ASSERT_TRUE(proxy) << proxy.error();
  EXPECT_EQ(testing::picture_size(*proxy), (PixelSize{640, 480}));
  struct stat info {};
  ASSERT_EQ(::stat(proxy->c_str(), &info), 0);
  // The time is the proxy's, not the RAW file's; a key made from shot.dng would name another file.
  const auto key = thumbnail_cache_key(*proxy, modified_unix_ms(info), 128, "jpg", 80, "fit");
  EXPECT_EQ(fs::path(*made).filename(), key + ".jpg");
  EXPECT_EQ(fs::path(*made).parent_path().parent_path().filename(), "image-thumb");

  // A second request finds the proxy and the thumbnail and runs nothing.
  const auto runs = exiftool_runs();
  // Without this check, a wrapper that was never called would let the equal counts below pass.
  EXPECT_GT(runs, 0u);
  const auto written = fs::last_write_time(*made);
  EXPECT_EQ(image_thumbnail(*cache, raw.string(), 128, "jpg", 80, std::nullopt, exiftool()).value(), *made);
  EXPECT_EQ(exiftool_runs(), runs);
  EXPECT_EQ(fs::last_write_time(*made), written);

  // A RAW file without a usable preview, and nothing else to decode it with, says so.
  std::ofstream(dir.path() / "bare.nef") << "not a raw file";
  EXPECT_EQ(image_thumbnail(*cache, (dir.path() / "bare.nef").string(), 128, "jpg", 80, std::nullopt, exiftool())
                .error(),
            kRawPreviewUnavailable);
}

}  // namespace
}  // namespace quorex::media
