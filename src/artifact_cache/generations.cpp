/*
 * Creates, opens and sweeps the generation folders under the cache root. Opening is the central
 * check: creation finishes with it, and the current generation is found by reading the pointer and
 * then opening the generation it names. Creation does not touch the pointer, so a new generation
 * becomes current only once it is published. Folder checks look at the entry itself, which is why
 * a link in place of a folder is refused.
 */
#include "artifact_cache/generations.h"

#include <chrono>
#include <string>
#include <vector>

#include "artifact_cache/checksummed_document.h"
#include "core/durable_file.h"
#include "core/utf8.h"

namespace quorex::artifact_cache {
namespace fs = std::filesystem;

namespace {

// Expects a status from symlink_status; one that followed links would let a link to a folder pass.
bool is_owned_directory(const fs::file_status& status) { return fs::is_directory(status); }

// Whether the status of `path`, following links, can be taken at all.
bool reachable(const fs::path& path) {
  std::error_code error;
  (void)fs::status(path, error);
  return !error;
}

// The entry must be a folder reached without a link; `label` names it in the reason.
CacheResult<void> check_owned_directory(const fs::path& path, std::string_view label) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) return io_failure("failed to inspect Artifact Cache directory", error);
  if (!is_owned_directory(status)) {
    return invalid(std::string(label) + " is not an owned directory: " + path.string());
  }
  return {};
}

// The entries of the generations folder are collected first, so that removing them cannot
// disturb the listing.
CacheResult<std::vector<fs::path>> list_generation_entries(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error == std::errc::no_such_file_or_directory) return entries;
  if (error) return io_failure("failed to list artifact generations", error);
  // When increment fails the iterator becomes the end iterator, so the error is looked at after
  // the loop and a partial list is never returned.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) return io_failure("failed to read artifact generation entry", error);
  return entries;
}

// Gives none for a name that is not valid UTF-8 or not a UUID, and the sweep then leaves that
// entry alone.
std::optional<GenerationId> generation_id_of(const fs::path& entry) {
  const std::string name = entry.filename().string();
  if (!is_valid_utf8(name)) return std::nullopt;
  auto id = GenerationId::parse(name);
  if (!id) return std::nullopt;
  return *id;
}

// A generation is removed as a folder tree; anything else named by a UUID counts as failed.
bool remove_generation_tree(const fs::path& entry) {
  std::error_code error;
  // A link to a folder fails this test, so neither the link nor its target is removed.
  if (!fs::is_directory(fs::symlink_status(entry, error)) || error) return false;
  fs::remove_all(entry, error);
  return !error;
}

}  // namespace

std::uint64_t current_unix_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

CacheResult<void> prepare_artifact_cache_root(const fs::path& root) {
  std::error_code error;
  // Creation is skipped when something already answers at the path; whether it is a real folder is
  // decided by the check that follows.
  if (!reachable(root)) {
    fs::create_directories(root, error);
    if (error) return io_failure("failed to create Artifact Cache root", error);
  }
  QX_TRY_VOID(check_owned_directory(root, "Artifact Cache root"));
  const fs::path generations = root / kGenerationsDirName;
  fs::create_directory(generations, error);
  // An existing entry is no failure yet: the last check accepts it if it is a folder and refuses
  // it otherwise.
  if (error && error != std::errc::file_exists) {
    return io_failure("failed to create artifact generations directory", error);
  }
  // Looks at the root a second time, to catch one that was replaced by a link while the
  // generations folder was being created.
  QX_TRY_VOID(check_owned_directory(root, "Artifact Cache root"));
  return check_owned_directory(generations, "artifact generations directory");
}

fs::path artifact_generation_dir(const fs::path& root, const GenerationId& id) {
  return root / kGenerationsDirName / id.to_string();
}

CacheResult<ArtifactGenerationManifest> create_artifact_generation(const fs::path& root, const GenerationId& id,
                                                                   std::uint64_t created_at_unix_ms) {
  QX_TRY_VOID(prepare_artifact_cache_root(root));
  const fs::path dir = artifact_generation_dir(root, id);
  std::error_code error;
  // This call is the reservation: create_directory returns true only to the caller that made the
  // folder. An existing folder gives false without an error, which is reported as AlreadyExists.
  // Returning here also keeps the cleanup below away from a generation that someone else created.
  const bool reserved = fs::create_directory(dir, error);
  if (error == std::errc::file_exists || (!error && !reserved)) {
    return cache_error(ArtifactCacheError::AlreadyExists{id});
  }
  if (error) return io_failure("failed to reserve artifact generation", error);

  auto fill = [&]() -> CacheResult<ArtifactGenerationManifest> {
    for (std::string_view name : kNamespaceNames) {
      std::error_code ns_error;
      fs::create_directory(dir / name, ns_error);
      if (ns_error) return io_failure("failed to create artifact namespace", ns_error);
    }
    const auto bytes = QX_TRY(encode_checksummed_document(new_manifest(id, created_at_unix_ms)));
    // The manifest follows the namespace folders, and opening the result reads it all back, so the
    // returned manifest is the one decoded from disk.
    QX_TRY_VOID(write_new_checksummed_document(dir / kManifestFileName, bytes));
    (void)sync_directory(dir);
    return open_artifact_generation(root, id);
  };
  auto manifest = fill();
  if (!manifest) {
    // A cleanup error is dropped so that the caller sees why the creation failed.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  return manifest;
}

// Checks from the outside in: the folder, the manifest's checksum, its format and id, its
// namespace list, then the namespace folders. An absent generation folder yields Missing, whereas
// an absent manifest or namespace folder yields an Io error; the repair logic in publication
// accepts both as damage.
CacheResult<ArtifactGenerationManifest> open_artifact_generation(const fs::path& root, const GenerationId& id) {
  const fs::path dir = artifact_generation_dir(root, id);
  const std::string shown = id.to_string();
  std::error_code error;
  const auto status = fs::symlink_status(dir, error);
  if (error == std::errc::no_such_file_or_directory) return cache_error(ArtifactCacheError::Missing{id});
  if (error) return io_failure("failed to inspect artifact generation", error);
  if (!is_owned_directory(status)) return invalid("generation " + shown + " is not an owned directory");

  auto manifest = QX_TRY(read_checksummed_document<ArtifactGenerationManifest>(dir / kManifestFileName));
  // The id inside must match the folder's, so a manifest copied from another generation is refused
  // even though its checksum is correct.
  if (manifest.format_version != kDocumentFormatVersion || manifest.generation_id != id) {
    return invalid("generation " + shown + " has incompatible identity or format");
  }
  // With both ends given, std::equal compares lengths too: a list of three names fails just as a
  // reordered one does.
  if (!std::equal(manifest.namespaces.begin(), manifest.namespaces.end(), kNamespaceNames.begin(),
                  kNamespaceNames.end())) {
    return invalid("generation " + shown + " has an unexpected namespace contract");
  }
  for (std::string_view name : kNamespaceNames) {
    const auto ns_status = fs::symlink_status(dir / name, error);
    if (error) return io_failure("failed to inspect artifact namespace", error);
    if (!is_owned_directory(ns_status)) {
      return invalid("generation " + shown + " namespace " + std::string(name) + " is not an owned directory");
    }
  }
  return manifest;
}

CacheResult<std::optional<CurrentGenerationPointer>> read_current_generation_pointer(const fs::path& root) {
  const fs::path path = root / kPointerFileName;
  // Only a pointer that cannot be reached counts as none. One that exists but does not decode or
  // verify is an error, so callers can tell a new cache from a damaged one.
  if (!reachable(path)) return std::optional<CurrentGenerationPointer>{};
  return std::optional(QX_TRY(read_checksummed_document<CurrentGenerationPointer>(path)));
}

CacheResult<std::optional<ArtifactGeneration>> open_current_artifact_generation(const fs::path& root) {
  const auto pointer = QX_TRY(read_current_generation_pointer(root));
  if (!pointer) return std::optional<ArtifactGeneration>{};
  // The format is checked here and not in read_current_generation_pointer, so a caller of that
  // function alone may receive a pointer of another format.
  if (pointer->format_version != kDocumentFormatVersion) return invalid("current pointer has an incompatible format");
  auto manifest = QX_TRY(open_artifact_generation(root, pointer->generation_id));
  return std::optional(ArtifactGeneration{std::move(manifest), artifact_generation_dir(root, pointer->generation_id)});
}

CacheResult<StaleGenerationSweep> remove_stale_artifact_generations(const fs::path& root) {
  QX_TRY_VOID(prepare_artifact_cache_root(root));
  // An error must end the sweep at this point. Treating a damaged pointer as no current generation
  // would delete every generation. If there really is no pointer, all folders named by a UUID are
  // removed.
  const auto current = QX_TRY(open_current_artifact_generation(root));
  const auto entries = QX_TRY(list_generation_entries(root / kGenerationsDirName));
  StaleGenerationSweep sweep;
  for (const auto& entry : entries) {
    const auto id = generation_id_of(entry);
    // Ids are compared, not folder names. With the current generation, one older generation and a
    // folder "notes", the result is one removed and none failed.
    if (!id || (current && *id == current->manifest.generation_id)) continue;
    ++(remove_generation_tree(entry) ? sweep.removed : sweep.failed);
  }
  return sweep;
}

}  // namespace quorex::artifact_cache
