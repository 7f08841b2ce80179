/*
 * Runs the Artifact Cache for its callers on top of the generation functions, turning their typed
 * errors into message texts. Activation makes sure a generation is current before it creates the
 * shared handle and cleans up old data. Writers then report each new file to the trim function,
 * which keeps a running size in the handle's tally and walks the folder only when it must. A reset
 * replaces the generation, and with it the tally and the epoch.
 */
#include "artifact_cache/artifact_cache.h"

#include "artifact_cache/publication.h"

namespace quorex::artifact_cache {
namespace fs = std::filesystem;

namespace {

// Only the text survives, so code that must tell error kinds apart has to do so before this call.
template <class T>
Result<T> as_text(CacheResult<T> result) {
  if (!result) return fail(result.error().text());
  return *std::move(result);
}

constexpr std::string_view kOlderCacheDirs[] = {"thumbnails", "metadata", "raw-proxies"};

}  // namespace

Result<std::shared_ptr<ArtifactCache>> activate_artifact_cache(const fs::path& app_cache_dir) {
  const fs::path root = app_cache_dir / kArtifactCacheDirName;
  // The only step here that can fail activation. The prune result is dropped and removal errors of
  // the older folders are ignored, so leftovers do not stop the start.
  QX_TRY(as_text(ensure_current_artifact_generation(root, current_unix_ms())));
  auto cache = std::make_shared<ArtifactCache>(root);
  (void)prune_artifact_generations(*cache);
  for (std::string_view name : kOlderCacheDirs) {
    std::error_code ignored;
    fs::remove_all(app_cache_dir / name, ignored);
  }
  return cache;
}

Result<fs::path> artifact_namespace_dir(const ArtifactCache& cache, ArtifactNamespace ns,
                                        std::string_view provider_id, std::uint32_t version) {
  return as_text(artifact_provider_dir(cache.root(), ns, provider_id, version));
}

Result<fs::path> artifact_file_path(const ArtifactCache& cache, ArtifactNamespace ns, std::string_view provider_id,
                                    std::uint32_t version, std::string_view fingerprint,
                                    std::string_view extension) {
  return as_text(artifact_file_path(cache.root(), ns, provider_id, version, fingerprint, extension));
}

// For example, with the 2147483648-byte budget, a tally of 2147483000 and a new file of 1000 bytes
// give 2147484000, which is above it and starts eviction; a total equal to the budget does not.
Result<ArtifactBudgetReport> trim_artifact_cache_to_budget(ArtifactCache& cache, std::uint64_t written_bytes) {
  auto& tally = cache.tally();
  // Held through the walk and the eviction, so other writers wait and no size is added to a total
  // that is being recounted.
  std::lock_guard lock(tally.mutex);
  if (!tally.bytes) {
    // The first write of the run counts what earlier runs left; the new file is among it.
    const auto current = QX_TRY(as_text(open_current_artifact_generation(cache.root())));
    std::uint64_t total = 0;
    if (current) {
      for (const auto& entry : QX_TRY(as_text(walk_artifact_generation(current->dir)))) total += entry.size_bytes;
    }
    tally.bytes = total;
  } else {
    *tally.bytes += written_bytes;
  }
  if (*tally.bytes <= cache.budget_bytes()) return ArtifactBudgetReport{*tally.bytes, *tally.bytes, 0};
  auto report = as_text(enforce_artifact_budget(cache.root(), cache.budget_bytes()));
  if (!report) {
    // After a failed eviction the total is unknown; clearing it makes the next write count the
    // folder again.
    tally.bytes.reset();
    return fail(std::move(report).error());
  }
  tally.bytes = report->remaining_bytes;
  cache.count_eviction(*report);
  return *report;
}

Result<StaleGenerationSweep> prune_artifact_generations(ArtifactCache& cache) {
  const auto sweep = QX_TRY(as_text(remove_stale_artifact_generations(cache.root())));
  cache.count_sweep(sweep);
  return sweep;
}

Status reset_artifact_cache(ArtifactCache& cache) {
  QX_TRY(as_text(rotate_artifact_generation(cache.root(), current_unix_ms())));
  // Follows a successful rotation at once and before pruning, so the tally and epoch match the new
  // generation even if the prune fails.
  cache.generation_replaced();
  QX_TRY(prune_artifact_generations(cache));
  return {};
}

Result<ArtifactCacheStatus> artifact_cache_status(const ArtifactCache& cache) {
  ArtifactCacheStatus status{cache.root().string()};
  const auto current = QX_TRY(as_text(open_current_artifact_generation(cache.root())));
  // No current generation is reported as an empty cache, not as an error.
  if (!current) return status;
  const auto entries = QX_TRY(as_text(walk_artifact_generation(current->dir)));
  for (const auto& entry : entries) {
    status.total_bytes += entry.size_bytes;
    ++status.file_count;
  }
  return status;
}

}  // namespace quorex::artifact_cache
