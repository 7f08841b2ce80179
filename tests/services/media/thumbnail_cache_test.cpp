/*
 * Checks the thumbnail cache from the caller's side: how keys are built, which file answers a
 * request, and how concurrent generation is held back. The first tests compare plain values for
 * keys, format names and modified times. The next two work on real files in a temporary directory.
 * The last two use threads and sleeps, so they rely on one call still being under way when another
 * arrives.
 */
#include "services/media/thumbnail_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/blake3_hash.h"
#include "support/temp_dir.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ThumbnailCache, KeysHashTheirFieldsJoinedByBars) {
  const std::int64_t m = 1'700'000'000'123;
  struct Case {
    const char* name;
    std::string key;
    std::string text;
  };
  // Each text is the exact string to be hashed, so a changed field order or separator breaks the
  // match.
  const std::vector<Case> cases{
      {"image", thumbnail_cache_key("C:\\p\\a.png", m, 256, "jpg", 80, "fit"), "C:\\p\\a.png|1700000000123|256|jpg|80|fit"},
      {"image JPG", thumbnail_cache_key("C:\\p\\a.png", m, 256, "JPG", 80, "fit"),
       "C:\\p\\a.png|1700000000123|256|JPG|80|fit"},
      {"video", video_thumbnail_cache_key("C:\\p\\a.png", m, 256, "jpg", 80),
       "video|fit|C:\\p\\a.png|1700000000123|256|jpg|80"},
      {"pdf", thumbnail_cache_key("/d/ü.pdf", m, 256, "jpg", 80, "pdf-p1-fit"), "/d/ü.pdf|1700000000123|256|jpg|80|pdf-p1-fit"},
      {"dds", thumbnail_cache_key("/t/a.dds", 0, 0, "dds-preview", 100, "dds"), "/t/a.dds|0|0|dds-preview|100|dds"},
      {"icon", app_icon_cache_key("/usr/bin/gimp", m, 8), "app-icon|windows-transparent-trim-v1|/usr/bin/gimp|1700000000123|8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key, blake3_hex(c.text)) << c.name;
    EXPECT_EQ(c.key.size(), 64u) << c.name;
  }
  // Keys keep the case of the format name, although jpg and JPG map to the same extension, so the
  // two requests do not share a key.
  EXPECT_NE(cases[0].key, cases[1].key);
  // An escaped backslash counts once: 15 characters of path, then 14, 4, 4, 3 and 4 for the fields
  // with their bars, make 44.
  EXPECT_EQ(std::string("C:\\Photos\\a.png|1700000000123|256|jpg|80|fit").size(), 44u);
}

TEST(ThumbnailCache, FormatNamesMapToExtensions) {
  for (const auto& [name, ext, mime] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"png", "png", "image/png"}, {"PNG", "png", "image/png"}, {"webp", "webp", "image/webp"},
           {"WebP", "webp", "image/webp"}, {"jpg", "jpg", "image/jpeg"}, {"JPG", "jpg", "image/jpeg"},
           {"jpeg", "jpg", "image/jpeg"}, {"gif", "jpg", "image/jpeg"}, {"", "jpg", "image/jpeg"},
           {"webpp", "jpg", "image/jpeg"}}) {
    EXPECT_EQ(thumbnail_format_from_name(name), (ThumbnailFormat{ext, mime})) << name;
  }
}

TEST(ThumbnailCache, ModifiedTimesAreWholeMillisecondsAndZeroBefore1970) {
  // Nanoseconds are cut, not rounded: 999'999'999 gives 999 ms, where rounding would reach the
  // next second.
  EXPECT_EQ(unix_ms_of({1'700'000'000, 999'999'999}), 1'700'000'000'999);
  EXPECT_EQ(unix_ms_of({0, 500'000}), 0);
  EXPECT_EQ(unix_ms_of({-1, 0}), 0);
  EXPECT_EQ(unix_ms_of({-86400 * 365, 123}), 0);
}

TEST(ThumbnailCache, AWebPRequestFindsItsJpegFallback) {
  testing::TempDir dir;
  const std::string key(64, 'a');
  EXPECT_EQ(find_cached_thumbnail(dir.path(), key, "webp"), std::nullopt);
  std::ofstream(dir.path() / (key + ".jpg")) << "j";
  EXPECT_EQ(find_cached_thumbnail(dir.path(), key, "WEBP"), dir.path() / (key + ".jpg"));
  EXPECT_EQ(find_cached_thumbnail(dir.path(), key, "png"), std::nullopt);
  std::ofstream(dir.path() / (key + ".webp")) << "w";
  EXPECT_EQ(find_cached_thumbnail(dir.path(), key, "webp"), dir.path() / (key + ".webp"));
  // gif maps to the jpg extension, so it finds the JPEG even with a WebP beside it.
  EXPECT_EQ(find_cached_thumbnail(dir.path(), key, "gif"), dir.path() / (key + ".jpg"));
}

TEST(ThumbnailCache, TemporaryNamesAreUniqueAndSkippedByTheCache) {
  testing::TempDir dir;
  const auto a = unique_temporary_path(dir.path(), "k", "jpg");
  const auto b = unique_temporary_path(dir.path(), "k", "jpg");
  EXPECT_NE(a, b);
  for (const auto& p : {a, b}) {
    // The marker sits before the real extension, so a temporary name still ends in .jpg.
    EXPECT_NE(p.filename().string().find(".tmp."), std::string::npos);
    EXPECT_EQ(p.extension(), ".jpg");
  }
  // Only temporary files older than the age go.
  std::ofstream(a) << "old";
  std::ofstream(b) << "new";
  std::ofstream(dir.path() / "k.jpg") << "published";
  fs::last_write_time(a, fs::file_time_type::clock::now() - 2h);
  // The published file is aged just as much, so its survival shows that age alone does not condemn
  // a file.
  fs::last_write_time(dir.path() / "k.jpg", fs::file_time_type::clock::now() - 2h);
  sweep_stale_temporaries(dir.path(), std::chrono::hours(1));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_TRUE(fs::exists(dir.path() / "k.jpg"));
}

TEST(ThumbnailCache, TheGateLetsOneACoreThroughAndTheNextWaits) {
  ThumbnailGenerationGate gate;
  // hardware_concurrency may return 0 when the count is unknown; the floor of three still applies
  // then.
  EXPECT_EQ(ThumbnailGenerationGate::passes(), std::max(3, int(std::thread::hardware_concurrency())));
  std::vector<ThumbnailGenerationGate::Pass> passes;
  for (int i = 0; i < ThumbnailGenerationGate::passes(); ++i) passes.push_back(gate.acquire());
  auto fourth = std::async(std::launch::async, [&] { auto pass = gate.acquire(); });
  EXPECT_EQ(fourth.wait_for(200ms), std::future_status::timeout);
  // Destroying one pass frees its place, and the waiting thread must then get through.
  passes.pop_back();
  EXPECT_EQ(fourth.wait_for(5s), std::future_status::ready);
  passes.clear();
  EXPECT_EQ(gate.passes_out(), 0);
}

TEST(ThumbnailCache, OverlappingGenerationsOfOneKeyRunOnce) {
  std::atomic<int> runs{0};
  auto generate = [&]() -> Result<std::string> {
    ++runs;
    std::this_thread::sleep_for(200ms);
    return std::string("published");
  };
  auto a = std::async(std::launch::async, [&] { return generate_once("same-key", generate); });
  // Gives the first call time to enter generate, which sleeps 200 ms, so the second arrives about
  // 150 ms before it ends.
  std::this_thread::sleep_for(50ms);
  auto b = std::async(std::launch::async, [&] { return generate_once("same-key", generate); });
  EXPECT_EQ(a.get().value(), "published");
  EXPECT_EQ(b.get().value(), "published");
  EXPECT_EQ(runs.load(), 1);
  // Once it has ended, the next request generates again.
  EXPECT_EQ(generate_once("same-key", generate).value(), "published");
  EXPECT_EQ(runs.load(), 2);
}

}  // namespace
}  // namespace quorex::media
