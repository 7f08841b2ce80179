#pragma once

// The "caches" member of the debug report: the size of the thumbnail cache folder and of the
// application's per-user cache folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/json.h"
#include "lib/artifact_cache/artifact_cache.h"

namespace quorex::media {

struct DirStat {
  std::string path;
  bool exists = false;
  std::uint64_t size_bytes = 0;
  std::uint64_t file_count = 0;
  std::optional<std::string> error;  // why the folder could not be read whole
  friend bool operator==(const DirStat&, const DirStat&) = default;
};

inline auto json_description(json::Tag<DirStat>) {
  return json::record<DirStat>("DirStat", json::required("path", &DirStat::path),
                               json::required("exists", &DirStat::exists),
                               json::required("sizeBytes", &DirStat::size_bytes),
                               json::required("fileCount", &DirStat::file_count),
                               json::optional("error", &DirStat::error));
}

struct CacheStatistics {
  DirStat thumbnail_cache;
  DirStat app_cache_dir;
};

inline auto json_description(json::Tag<CacheStatistics>) {
  return json::record<CacheStatistics>("CacheStatistics",
                                       json::required("thumbnailCache", &CacheStatistics::thumbnail_cache),
                                       json::required("appCacheDir", &CacheStatistics::app_cache_dir));
}

// Regular files under `dir` at any depth, links not followed.
DirStat dir_stat(const std::filesystem::path& dir);

// The thumbnails namespace of the current generation (when the cache is active) and the
// application cache folder. Reads the disk.
CacheStatistics cache_statistics(const artifact_cache::ArtifactCache* cache, const std::filesystem::path& app_cache_dir);

}  // namespace quorex::media
