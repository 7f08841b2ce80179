#pragma once

// The health of registered Workspace Folders: one bundle classified by what can be found and
// opened, and the registered roots whose folder or bundle is broken (the cleanup candidates).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {

enum class BundleHealth : std::uint8_t {
  Healthy = 0,
  MissingBundle = 1,
  MissingSchema = 2,
  MissingDatabase = 3,
  DatabaseError = 4,
  DescriptorMissing = 5,
  DescriptorError = 6,
};

// "healthy", "missing bundle", ...
std::string_view bundle_health_name(BundleHealth health);

// Never fails: every fault met becomes a code. Opening the bundle runs its usual checks.
BundleHealth workspace_bundle_health(const workspace::WorkspaceLocation& location);

struct MissingWorkspace {
  std::string workspace_id;
  std::string root_path;
  std::string storage_mode;  // "local" or "portable"
  std::string bundle_dir;    // empty when the bundle could not be located at all
  BundleHealth health = BundleHealth::Healthy;
  bool root_missing = false;
  bool registry_only = false;  // the bundle is gone: only the registry record remains
};

// Every registered root whose folder is gone or whose bundle is not healthy, in listing order.
// Each root is classified on its own: one that cannot even be located is a registry-only
// candidate, and never fails the listing. Only a failure to list the roots is an error.
Result<std::vector<MissingWorkspace>> list_missing_workspaces(const FolderStore& store);

// The counts of a cleanup of `candidates`.
workspace::WorkspaceCleanupPreview preview_workspace_cleanup(const std::vector<MissingWorkspace>& candidates);

}  // namespace quorex::folder_store
