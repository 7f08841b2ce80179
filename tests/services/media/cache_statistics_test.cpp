#include "services/media/cache_statistics.h"

#include <gtest/gtest.h>

#include <fstream>

#include "services/media/thumbnail_cache.h"
#include "support/home_env.h"

namespace quorex::media {
namespace {

namespace fs = std::filesystem;

TEST(CacheStatistics, CountTheThumbnailsNamespaceAndTheAppCacheFolder) {
  testing::HomeEnv env;
  auto cache = artifact_cache::activate_artifact_cache(env.cache()).value();
  const auto dir = thumbnail_dir(*cache, kImageThumbProvider).value();
  std::ofstream(dir / (std::string(64, 'a') + ".jpg")) << "12345";
  std::ofstream(dir / "x.tmp.1.jpg") << "123";
  const auto statistics = cache_statistics(cache.get(), env.cache());
  EXPECT_TRUE(statistics.thumbnail_cache.exists);
  EXPECT_EQ(statistics.thumbnail_cache.size_bytes, 8u);
  EXPECT_EQ(statistics.thumbnail_cache.file_count, 2u);
  EXPECT_TRUE(statistics.thumbnail_cache.path.ends_with("/thumbnails"));
  EXPECT_GE(statistics.app_cache_dir.file_count, 4u);  // the thumbnails, current.json, the manifest and the lock
  const auto text = json::to_json(cache_statistics(nullptr, env.cache() / "none")).value();
  EXPECT_TRUE(text.starts_with(R"({"thumbnailCache":{"path":"","exists":false,"sizeBytes":0,"fileCount":0,)"
                               R"("error":"Artifact Cache is not active"},"appCacheDir":{"path":")"))
      << text;
}

}  // namespace
}  // namespace quorex::media
