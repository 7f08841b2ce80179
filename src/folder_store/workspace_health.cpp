/*
 * Classifies a workspace's bundle by probing its directory, then its database file, then opening
 * it, and uses that to list registered roots that need cleanup. The listing resolves each root to
 * a location, checks the root folder and the bundle separately, and keeps the root if either check
 * fails. The preview then splits those candidates by whether a bundle is left to trash.
 */
#include "folder_store/workspace_health.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <optional>

#include "folder_store/folder_registry.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/workspace_resolution.h"

namespace quorex::folder_store {

namespace {

// stat follows symlinks, so a link whose target is gone counts as not found.
bool can_stat(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool is_existing_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string_view bundle_health_name(BundleHealth health) {
  // Indexed by the enum's numeric value, so the order must match BundleHealth: MissingDatabase is
  // 3 and gives "missing database". A value of 7 or more makes at() throw.
  static constexpr std::array<std::string_view, 7> kNames{
      "healthy",       "missing bundle",     "missing schema",  "missing database",
      "database error", "descriptor missing", "descriptor error"};
  return kNames.at(static_cast<std::size_t>(health));
}

BundleHealth workspace_bundle_health(const workspace::WorkspaceLocation& location) {
  const std::filesystem::path bundle = location.storageRoot;
  // An empty storageRoot is how the listing marks a bundle it could not locate, so it ends here as
  // MissingBundle.
  if (location.storageRoot.empty() || !can_stat(bundle)) return BundleHealth::MissingBundle;
  if (!can_stat(bundle / "metadata.db")) return BundleHealth::MissingDatabase;
  auto opened = structured::open_structured_folder_database(bundle);
  if (!opened) {
    const std::string text = structured::structured_error_text(std::move(opened).error());
    // The fault is told apart by words in the error text, so rewording those messages changes the
    // code returned; text with neither phrase becomes DatabaseError.
    if (text.find("schema.json") != std::string::npos) return BundleHealth::MissingSchema;
    if (text.find("application ID") != std::string::npos) return BundleHealth::MissingSchema;
    return BundleHealth::DatabaseError;
  }
  // A bundle that opens but carries another folder's id does not belong to this workspace and is
  // not healthy.
  return opened->integrity.folder_id.to_string() == location.workspaceId ? BundleHealth::Healthy
                                                                        : BundleHealth::DatabaseError;
}

Result<std::vector<MissingWorkspace>> list_missing_workspaces(const FolderStore& store) {
  auto roots = list_structured_folder_roots(store);
  if (!roots) return fail(roots.error().message());
  std::vector<MissingWorkspace> missing;
  for (const StructuredRootEntry& root : *roots) {
    // An error here does not end the listing: the entry's folder id, if it has one, stands in for
    // the location. A successful but empty answer skips the root.
    auto resolved = resolve_workspace_path(store, root.root_path);
    std::optional<workspace::WorkspaceLocation> location;
    if (resolved) {
      if (!*resolved) continue;
      location = std::move(**resolved);
    } else if (root.folder_id) {
      // Its bundle cannot be located: what is left to clean is the registry record.
      location = workspace::WorkspaceLocation{root.folder_id->to_string(), root.root_path, "local", ""};
      if (root.summary) location->storageMode = root.summary->storage_mode == StorageMode::Portable ? "portable" : "local";
    } else {
      continue;
    }
    const bool root_missing = !is_existing_folder(location->rootPath);
    const BundleHealth health = workspace_bundle_health(*location);
    // A missing root with a healthy bundle is still listed, with root_missing true and
    // registry_only false, so the preview counts its bundle for the trash.
    if (!root_missing && health == BundleHealth::Healthy) continue;
    missing.push_back({location->workspaceId, location->rootPath, location->storageMode, location->storageRoot, health,
                       root_missing, health == BundleHealth::MissingBundle});
  }
  return missing;
}

workspace::WorkspaceCleanupPreview preview_workspace_cleanup(const std::vector<MissingWorkspace>& candidates) {
  workspace::WorkspaceCleanupPreview preview;
  for (const MissingWorkspace& candidate : candidates) {
    // Each candidate raises the total and exactly one of the other two counts: three candidates,
    // one of them registry-only, add 3, 1 and 2.
    ++preview.candidateCount;
    if (candidate.registry_only) {
      ++preview.registryOnlyCount;
    } else {
      ++preview.trashBundleCount;
    }
  }
  return preview;
}

}  // namespace quorex::folder_store
