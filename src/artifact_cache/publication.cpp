/*
 * Makes a generation current by replacing the pointer file, on condition that the caller's view of
 * the current generation still holds. Every route ends in publish, which takes the lock, verifies
 * the new generation, compares the expectation and only then writes. Rotation and first use create
 * a generation before they publish it. Repair is the one case in which a damaged current state may
 * be overwritten.
 */
#include "artifact_cache/publication.h"

#include "artifact_cache/checksummed_document.h"
#include "core/durable_file.h"

namespace quorex::artifact_cache {
namespace fs = std::filesystem;

namespace {

// A pointer or generation that can never open again, as opposed to a failing file system.
bool is_damage(const ArtifactCacheError& error) {
  // A pointer to a deleted generation gives Missing and a deleted manifest gives Io with
  // no_such_file_or_directory; both are damage. Permission denied is not, so a repair does not
  // replace a cache that is merely unreadable at the moment.
  if (error.is<ArtifactCacheError::Invalid>() || error.is<ArtifactCacheError::Missing>()) return true;
  if (const auto* io = std::get_if<ArtifactCacheError::Io>(&error.value)) {
    return io->error == std::errc::no_such_file_or_directory || io->error == std::errc::not_a_directory;
  }
  return false;
}

// What the caller believes is current: a definite generation or none, or (for a repair)
// anything that is damaged or absent.
struct Expectation {
  // None means that no current generation is expected, not that any will do.
  std::optional<GenerationId> id;
  bool damaged_allowed = false;
};

CacheResult<void> check_expectation(const fs::path& root, const Expectation& expected) {
  std::optional<GenerationId> found;
  if (expected.damaged_allowed) {
    auto current = open_current_artifact_generation(root);
    if (!current) {
      // Damage satisfies the expectation without comparing ids. If someone else has repaired the
      // cache in the meantime, the open succeeds, an id is found where none was expected, and the
      // result is Changed.
      if (is_damage(current.error())) return {};
      return tl::unexpected(std::move(current).error());
    }
    if (*current) found = (*current)->manifest.generation_id;
  } else {
    // Only the pointer is read here, so a caller who names its id can replace it even when the
    // generation behind it no longer opens.
    const auto pointer = QX_TRY(read_current_generation_pointer(root));
    if (pointer) found = pointer->generation_id;
  }
  if (found != expected.id) return cache_error(ArtifactCacheError::Changed{expected.id, found});
  return {};
}

CacheResult<ArtifactGeneration> publish(const fs::path& root, const GenerationId& id, const Expectation& expected,
                                        std::uint64_t published_at_unix_ms) {
  QX_TRY_VOID(prepare_artifact_cache_root(root));
  // The lock has to live until the function returns. Released between the comparison and the
  // replacement, it would let two publishers pass the same check and the later one overwrite the
  // other.
  const auto lock = QX_TRY(lock_artifact_publication(root));
  // Opened before the pointer is written, so the pointer is never set to a generation that failed
  // verification.
  auto manifest = QX_TRY(open_artifact_generation(root, id));
  QX_TRY_VOID(check_expectation(root, expected));
  const auto bytes =
      QX_TRY(encode_checksummed_document(CurrentGenerationPointer{kDocumentFormatVersion, id, published_at_unix_ms}));
  QX_TRY_VOID(replace_checksummed_document(root / kPointerFileName, bytes));
  (void)sync_directory(root);
  return ArtifactGeneration{std::move(manifest), artifact_generation_dir(root, id)};
}

CacheResult<ArtifactGeneration> create_and_publish(const fs::path& root, const Expectation& expected,
                                                   std::uint64_t now_unix_ms) {
  // If publication fails after this, the new generation stays on disk without being current, until
  // remove_stale_artifact_generations deletes it.
  const GenerationId id = GenerationId::random();
  QX_TRY(create_artifact_generation(root, id, now_unix_ms));
  if (!expected.damaged_allowed) return publish_artifact_generation(root, id, expected.id, now_unix_ms);
  return publish(root, id, expected, now_unix_ms);
}

}  // namespace

CacheResult<ArtifactPublicationLock> lock_artifact_publication(const fs::path& root) {
  auto lock = platform::try_lock_exclusive(root / kPublishLockFileName);
  if (lock) return ArtifactPublicationLock(*std::move(lock));
  switch (lock.error().kind) {
    case platform::LockError::Kind::Busy: return cache_error(ArtifactCacheError::Busy{});
    case platform::LockError::Kind::Open:
      return io_failure("failed to open artifact publication lock", lock.error().error);
    case platform::LockError::Kind::Lock: break;
  }
  return io_failure("failed to acquire artifact publication lock", lock.error().error);
}

CacheResult<ArtifactGeneration> publish_artifact_generation(const fs::path& root, const GenerationId& id,
                                                            const std::optional<GenerationId>& expected,
                                                            std::uint64_t published_at_unix_ms) {
  return publish(root, id, Expectation{expected}, published_at_unix_ms);
}

CacheResult<ArtifactGeneration> rotate_artifact_generation(const fs::path& root, std::uint64_t now_unix_ms) {
  // A damaged current generation stops the rotation with its error; only
  // ensure_current_artifact_generation repairs. The id read here becomes the expectation, so a
  // publication by someone else before the lock is taken yields Changed.
  const auto current = QX_TRY(open_current_artifact_generation(root));
  std::optional<GenerationId> expected;
  if (current) expected = current->manifest.generation_id;
  return create_and_publish(root, Expectation{expected}, now_unix_ms);
}

// Three outcomes lead on from the open: a current generation is returned as it is, none leads to a
// first one, and damage leads to a replacement. Other errors go back to the caller with nothing
// created.
CacheResult<ArtifactGeneration> ensure_current_artifact_generation(const fs::path& root,
                                                                   std::uint64_t now_unix_ms) {
  auto current = open_current_artifact_generation(root);
  if (current && *current) return **std::move(current);
  if (current) return create_and_publish(root, Expectation{}, now_unix_ms);
  if (!is_damage(current.error())) return tl::unexpected(std::move(current).error());
  return create_and_publish(root, Expectation{std::nullopt, true}, now_unix_ms);
}

}  // namespace quorex::artifact_cache
