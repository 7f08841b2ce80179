#include "services/media/cache_statistics.h"

#include "artifact_cache/generations.h"
#include "core/io_error.h"
#include "core/utf8.h"

namespace quorex::media {
namespace fs = std::filesystem;

DirStat dir_stat(const fs::path& dir) {
  DirStat stat;
  stat.path = to_utf8_lossy(dir.native());
  std::error_code error;
  stat.exists = fs::is_directory(fs::symlink_status(dir, error));
  if (!stat.exists) return stat;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
  for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error) || it->is_symlink(entry_error)) continue;
    const auto size = it->file_size(entry_error);
    if (entry_error) continue;
    stat.size_bytes += size;
    ++stat.file_count;
  }
  if (error) stat.error = io_error_text(error);
  return stat;
}

CacheStatistics cache_statistics(const artifact_cache::ArtifactCache* cache, const fs::path& app_cache_dir) {
  CacheStatistics statistics;
  statistics.app_cache_dir = dir_stat(app_cache_dir);
  if (cache == nullptr) {
    statistics.thumbnail_cache.error = std::string(artifact_cache::kArtifactCacheNotActive);
    return statistics;
  }
  auto current = artifact_cache::open_current_artifact_generation(cache->root());
  if (!current || !*current) {
    statistics.thumbnail_cache.path = to_utf8_lossy(cache->root().native());
    statistics.thumbnail_cache.error =
        current ? std::string("Artifact Cache has no current generation") : current.error().text();
    return statistics;
  }
  statistics.thumbnail_cache = dir_stat((*current)->dir / artifact_cache::namespace_name(
                                                              artifact_cache::ArtifactNamespace::Thumbnails));
  return statistics;
}

}  // namespace quorex::media
