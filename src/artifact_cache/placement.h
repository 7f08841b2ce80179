#pragma once

// Paths of artifacts inside the current generation, and the byte budget of the generation.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "artifact_cache/cache_error.h"
#include "artifact_cache/documents.h"

namespace quorex::artifact_cache {

struct ArtifactBudgetReport {
  std::uint64_t total_bytes = 0;
  std::uint64_t remaining_bytes = 0;
  std::uint64_t removed_files = 0;
  friend bool operator==(const ArtifactBudgetReport&, const ArtifactBudgetReport&) = default;
};

// <current generation>/<namespace>/<provider id>/<schema version>, created with its parents.
// The provider id is at least one of a-z, 0-9 and "-".
CacheResult<std::filesystem::path> artifact_provider_dir(const std::filesystem::path& root, ArtifactNamespace ns,
                                                         std::string_view provider_id,
                                                         std::uint32_t schema_version);

// The provider directory (created) joined with <fingerprint>.<extension> (not created). The
// fingerprint is at least 16 hexadecimal digits, the extension at least one of a-z and 0-9.
CacheResult<std::filesystem::path> artifact_file_path(const std::filesystem::path& root, ArtifactNamespace ns,
                                                      std::string_view provider_id, std::uint32_t schema_version,
                                                      std::string_view fingerprint, std::string_view extension);

// Deletes the least recently written files of the current generation until its size is at
// most `budget_bytes`. A file that cannot be deleted is skipped.
CacheResult<ArtifactBudgetReport> enforce_artifact_budget(const std::filesystem::path& root,
                                                          std::uint64_t budget_bytes);

}  // namespace quorex::artifact_cache
