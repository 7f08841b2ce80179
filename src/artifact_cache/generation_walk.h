#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "artifact_cache/cache_error.h"

namespace quorex::artifact_cache {

// One cached file found by a walk.
struct ArtifactEntry {
  std::filesystem::path path;
  std::uint64_t size_bytes = 0;
  std::int64_t modified_unix_ms = 0;  // 0 for a time before 1970
};

// Every regular file under `dir` at any depth, depth first, without following links; files
// named "generation.json" and files whose names contain ".tmp." (unfinished) are left out.
CacheResult<std::vector<ArtifactEntry>> walk_artifact_generation(const std::filesystem::path& dir);

}  // namespace quorex::artifact_cache
