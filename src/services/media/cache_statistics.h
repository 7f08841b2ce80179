#pragma once

// The "caches" member of the debug report: the size of the thumbnail cache folder and of the
// application's per-user cache folder.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "artifact_cache/artifact_cache.h"
#include "core/result.h"
#include "json/json.h"

namespace quorex::media {

struct DirStat {
  std::string path;
  bool exists = false;
  std::uint64_t size_bytes = 0;
  std::uint64_t file_count = 0;
  std::optional<std::string> error;  // why the folder could not be read whole
  friend bool operator==(const DirStat&, const DirStat&) = default;
};

template <std::same_as<DirStat> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DirStat", json::required("path", &T::path), json::required("exists", &T::exists),
                         json::required("sizeBytes", &T::size_bytes), json::required("fileCount", &T::file_count),
                         json::optional("error", &T::error));
}

struct CacheStatistics {
  DirStat thumbnail_cache;
  DirStat app_cache_dir;
};

template <std::same_as<CacheStatistics> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("CacheStatistics", json::required("thumbnailCache", &T::thumbnail_cache),
                         json::required("appCacheDir", &T::app_cache_dir));
}

// Regular files under `dir` at any depth, links not followed.
DirStat dir_stat(const std::filesystem::path& dir);

// The cache root with the bytes and files of its current generation (both 0 when none is
// current), or the cache's error text when that generation cannot be opened or walked.
Result<DirStat> artifact_cache_usage(const artifact_cache::ArtifactCache& cache);

// The Artifact Cache's usage (when the cache is active) and the application cache folder.
// Reads the disk.
CacheStatistics cache_statistics(const artifact_cache::ArtifactCache* cache, const std::filesystem::path& app_cache_dir);

}  // namespace quorex::media
