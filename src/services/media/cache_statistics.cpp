/*
 * Measures cache folders for a report. A plain folder is walked file by file, while the artifact
 * cache supplies its own totals through its status call. Failures end up as text in the error
 * field of the affected entry, so one unreadable folder does not hide the other.
 */
#include "services/media/cache_statistics.h"

#include "core/io_error.h"
#include "core/utf8.h"

namespace quorex::media {
namespace fs = std::filesystem;

DirStat dir_stat(const fs::path& dir) {
  DirStat stat;
  stat.path = to_utf8_lossy(dir.native());
  std::error_code error;
  // symlink_status does not follow links, so a link to a folder counts as not existing.
  stat.exists = fs::is_directory(fs::symlink_status(dir, error));
  if (!stat.exists) return stat;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
  for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    // is_regular_file follows links, so a link to a file has to be ruled out separately.
    if (!it->is_regular_file(entry_error) || it->is_symlink(entry_error)) continue;
    const auto size = it->file_size(entry_error);
    if (entry_error) continue;
    stat.size_bytes += size;
    ++stat.file_count;
  }
  // Totals gathered before the walk stopped are kept beside the error.
  if (error) stat.error = io_error_text(error);
  return stat;
}

Result<DirStat> artifact_cache_usage(const artifact_cache::ArtifactCache& cache) {
  const auto status = QX_TRY(artifact_cache::artifact_cache_status(cache));
  DirStat usage;
  usage.path = to_utf8_lossy(cache.root().native());
  usage.exists = true;
  usage.size_bytes = status.total_bytes;
  usage.file_count = status.file_count;
  return usage;
}

CacheStatistics cache_statistics(const artifact_cache::ArtifactCache* cache, const fs::path& app_cache_dir) {
  CacheStatistics statistics;
  statistics.app_cache_dir = dir_stat(app_cache_dir);
  if (cache == nullptr) {
    statistics.thumbnail_cache.error = std::string(artifact_cache::kArtifactCacheNotActive);
    return statistics;
  }
  if (auto usage = artifact_cache_usage(*cache)) {
    statistics.thumbnail_cache = std::move(*usage);
  } else {
    statistics.thumbnail_cache.error = std::move(usage.error());
  }
  return statistics;
}

}  // namespace quorex::media
