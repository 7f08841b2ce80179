#pragma once

// Publication of a generation as current, under the cross-process lock `.publish.lock`.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "artifact_cache/generations.h"
#include "platform/file_lock.h"

namespace quorex::artifact_cache {

// Holds `.publish.lock` of one cache root; publication elsewhere gets Busy until it is gone.
class ArtifactPublicationLock {
 public:
  explicit ArtifactPublicationLock(platform::FileLock lock) : lock_(std::move(lock)) {}

 private:
  platform::FileLock lock_;
};

// Takes `.publish.lock` in an existing root without waiting: Busy when it is held.
CacheResult<ArtifactPublicationLock> lock_artifact_publication(const std::filesystem::path& root);

// Makes the complete generation `id` current. `expected` is the generation the caller
// believes current (none: no generation); a different one gives Changed.
CacheResult<ArtifactGeneration> publish_artifact_generation(const std::filesystem::path& root,
                                                            const GenerationId& id,
                                                            const std::optional<GenerationId>& expected,
                                                            std::uint64_t published_at_unix_ms);

// Creates a fresh empty generation and publishes it in place of the current one.
CacheResult<ArtifactGeneration> rotate_artifact_generation(const std::filesystem::path& root,
                                                           std::uint64_t now_unix_ms);

// The current generation; when there is none, or when the pointer or the generation it
// names is damaged (the cache can always be rebuilt), a fresh generation is created and
// published in its place. Failures of the file system itself are returned.
CacheResult<ArtifactGeneration> ensure_current_artifact_generation(const std::filesystem::path& root,
                                                                   std::uint64_t now_unix_ms);

}  // namespace quorex::artifact_cache
