#pragma once

// The generations of the Artifact Cache under its root:
//   current.json                  the checksummed pointer to the current generation
//   .publish.lock                 serialises publication (see publication.h)
//   generations/<id>/generation.json and one folder per namespace

#include <cstdint>
#include <filesystem>
#include <optional>

#include "artifact_cache/cache_error.h"
#include "artifact_cache/documents.h"

namespace quorex::artifact_cache {

inline constexpr std::string_view kPointerFileName = "current.json";
inline constexpr std::string_view kPublishLockFileName = ".publish.lock";
inline constexpr std::string_view kGenerationsDirName = "generations";
inline constexpr std::string_view kManifestFileName = "generation.json";

// An opened, verified generation.
struct ArtifactGeneration {
  ArtifactGenerationManifest manifest;
  std::filesystem::path dir;
};

struct StaleGenerationSweep {
  std::uint64_t removed = 0;
  std::uint64_t failed = 0;
};

// Milliseconds since the Unix epoch; 0 when the clock is before 1970.
std::uint64_t current_unix_ms();

// Creates the root (with its parents) and its generations folder, and checks that both are
// real folders, not links.
CacheResult<void> prepare_artifact_cache_root(const std::filesystem::path& root);

std::filesystem::path artifact_generation_dir(const std::filesystem::path& root, const GenerationId& id);

// Reserves the generation's folder, creates its namespaces and writes its manifest. A
// half-created generation is removed again.
CacheResult<ArtifactGenerationManifest> create_artifact_generation(const std::filesystem::path& root,
                                                                   const GenerationId& id,
                                                                   std::uint64_t created_at_unix_ms);

CacheResult<ArtifactGenerationManifest> open_artifact_generation(const std::filesystem::path& root,
                                                                 const GenerationId& id);

// None when current.json cannot even be looked at (a missing file included).
CacheResult<std::optional<CurrentGenerationPointer>> read_current_generation_pointer(
    const std::filesystem::path& root);

CacheResult<std::optional<ArtifactGeneration>> open_current_artifact_generation(const std::filesystem::path& root);

// Removes every generation folder but the current one; entries not named by a UUID stay.
CacheResult<StaleGenerationSweep> remove_stale_artifact_generations(const std::filesystem::path& root);

}  // namespace quorex::artifact_cache
