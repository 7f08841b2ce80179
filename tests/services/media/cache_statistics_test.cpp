/*
 * Fills a temporary home with an artifact cache, reads its usage back and checks the sizes, counts
 * and JSON text. Activation comes first because it creates the current generation that thumbnails
 * are written into. The later tests break or omit that generation to separate a reported error
 * from a cache that is merely empty.
 */
#include "services/media/cache_statistics.h"

#include <gtest/gtest.h>

#include <fstream>

#include "services/media/thumbnail_cache.h"
#include "support/home_env.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;

TEST(CacheStatistics, CountTheCurrentGenerationUnderTheCacheRootAndTheAppCacheFolder) {
  testing::HomeEnv env;
  auto cache = artifact_cache::activate_artifact_cache(env.cache()).value();
  const auto dir = thumbnail_dir(*cache, kImageThumbProvider).value();
  std::ofstream(dir / (std::string(64, 'a') + ".jpg")) << "12345";
  std::ofstream(dir / "x.tmp.1.jpg") << "123";  // unfinished: not counted
  const auto statistics = cache_statistics(cache.get(), env.cache());
  EXPECT_TRUE(statistics.thumbnail_cache.exists);
  EXPECT_EQ(statistics.thumbnail_cache.size_bytes, 5u);
  EXPECT_EQ(statistics.thumbnail_cache.file_count, 1u);  // the manifest is left out
  EXPECT_EQ(statistics.thumbnail_cache.path, cache->root().string());
  EXPECT_EQ(statistics.thumbnail_cache.error, std::nullopt);
  EXPECT_GE(statistics.app_cache_dir.file_count, 4u);  // the thumbnails, current.json, the manifest and the lock
  // A null cache is reported inside the result, not as a failure of the call. The expected text
  // stops at the folder's path, which changes with the temporary home.
  const auto text = json::to_json(cache_statistics(nullptr, env.cache() / "none")).value();
  EXPECT_TRUE(text.starts_with(R"({"thumbnailCache":{"path":"","exists":false,"sizeBytes":0,"fileCount":0,)"
                               R"("error":"Artifact Cache is not active"},"appCacheDir":{"path":")"))
      << text;
}

TEST(CacheStatistics, ACacheWhoseCurrentGenerationCannotBeOpenedReportsItsErrorWithNothingCounted) {
  testing::HomeEnv env;
  auto cache = artifact_cache::activate_artifact_cache(env.cache()).value();
  // Overwritten after activation, so the error shows that the pointer is read again when
  // statistics are asked for.
  std::ofstream(cache->root() / "current.json", std::ios::trunc) << "not a pointer";
  const auto text = json::to_json(cache_statistics(cache.get(), env.cache()).thumbnail_cache).value();
  EXPECT_TRUE(text.starts_with(R"({"path":"","exists":false,"sizeBytes":0,"fileCount":0,"error":")")) << text;
  EXPECT_FALSE(text.ends_with(R"("error":null})")) << text;
}

TEST(CacheStatistics, ACacheWithoutACurrentGenerationCountsNothingAndIsNoError) {
  testing::HomeEnv env;
  // Built directly on a folder instead of activated, so no current.json exists. The root itself
  // does, hence exists is true beside zero bytes and files.
  const artifact_cache::ArtifactCache cache(env.cache() / "artifact-cache");
  fs::create_directories(cache.root());
  const auto usage = artifact_cache_usage(cache).value();
  EXPECT_EQ(usage, (DirStat{cache.root().string(), true, 0, 0, std::nullopt}));
}

}  // namespace
}  // namespace quorex::media
