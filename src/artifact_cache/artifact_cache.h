#pragma once

// The Artifact Cache as managed state: the handle that media writers and readers share for
// the whole run, and its operations, each failing with a message text.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "artifact_cache/documents.h"
#include "artifact_cache/generation_walk.h"
#include "artifact_cache/generations.h"
#include "artifact_cache/placement.h"
#include "core/result.h"

namespace quorex::artifact_cache {

inline constexpr std::uint64_t kArtifactBudgetBytes = std::uint64_t{1} << 31;  // 2 GiB
inline constexpr std::string_view kArtifactCacheDirName = "artifact-cache";
inline constexpr std::string_view kArtifactCacheNotActive = "Artifact Cache is not active";
inline constexpr std::string_view kArtifactCacheAlreadyRegistered = "Artifact Cache state was already registered";

class ArtifactCache {
 public:
  explicit ArtifactCache(std::filesystem::path root, std::uint64_t budget_bytes = kArtifactBudgetBytes)
      : root_(std::move(root)), budget_bytes_(budget_bytes) {}

  const std::filesystem::path& root() const { return root_; }
  std::uint64_t budget_bytes() const { return budget_bytes_; }

  // Running totals of what budget enforcement and generation sweeps removed.
  std::uint64_t evicted_files() const { return evicted_files_.load(); }
  std::uint64_t removed_generations() const { return removed_generations_.load(); }
  std::uint64_t failed_generation_removals() const { return failed_generation_removals_.load(); }
  void count_eviction(const ArtifactBudgetReport& report) { evicted_files_ += report.removed_files; }
  void count_sweep(const StaleGenerationSweep& sweep) {
    removed_generations_ += sweep.removed;
    failed_generation_removals_ += sweep.failed;
  }

  // Counts the generations this handle made current; paths remembered under an older count
  // belong to a generation that is gone.
  std::uint64_t generation_epoch() const { return generation_epoch_.load(); }

  // The running size of the current generation that writers keep (see
  // trim_artifact_cache_to_budget); none until it was first counted.
  struct Tally {
    std::mutex mutex;
    std::optional<std::uint64_t> bytes;
  };
  Tally& tally() { return tally_; }
  void generation_replaced() {
    {
      std::lock_guard lock(tally_.mutex);
      tally_.bytes = 0;
    }
    ++generation_epoch_;
  }

 private:
  std::filesystem::path root_;
  std::uint64_t budget_bytes_;
  std::atomic<std::uint64_t> evicted_files_{0};
  std::atomic<std::uint64_t> removed_generations_{0};
  std::atomic<std::uint64_t> failed_generation_removals_{0};
  std::atomic<std::uint64_t> generation_epoch_{0};
  Tally tally_;
};

struct ArtifactCacheStatus {
  std::string root;
  std::uint64_t total_bytes = 0;
  std::uint64_t file_count = 0;
};

// Opens the cache in "artifact-cache" under the application cache folder, publishing a fresh
// generation when none is current or the current one is damaged, removes stale generations
// and the older cache folders "thumbnails", "metadata" and "raw-proxies" beside it.
// Start-up registers the result as managed state:
//   auto cache = QX_TRY(activate_artifact_cache(app_cache_dir));
//   if (!app.manage(cache)) return fail(std::string(kArtifactCacheAlreadyRegistered));
Result<std::shared_ptr<ArtifactCache>> activate_artifact_cache(const std::filesystem::path& app_cache_dir);

Result<std::filesystem::path> artifact_namespace_dir(const ArtifactCache& cache, ArtifactNamespace ns,
                                                     std::string_view provider_id, std::uint32_t version);
Result<std::filesystem::path> artifact_file_path(const ArtifactCache& cache, ArtifactNamespace ns,
                                                 std::string_view provider_id, std::uint32_t version,
                                                 std::string_view fingerprint, std::string_view extension);

// Called by every writer after moving a new file of `written_bytes` into place: adds them to
// the running total (counted by one walk the first time) and, only when that total is above
// the budget, walks the current generation deleting its oldest files until it is within it.
Result<ArtifactBudgetReport> trim_artifact_cache_to_budget(ArtifactCache& cache, std::uint64_t written_bytes);

Result<StaleGenerationSweep> prune_artifact_generations(ArtifactCache& cache);

// Empties every namespace: publishes a fresh generation, then prunes the old ones.
Status reset_artifact_cache(ArtifactCache& cache);

Result<ArtifactCacheStatus> artifact_cache_status(const ArtifactCache& cache);

}  // namespace quorex::artifact_cache
