#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/storage_mode.h"
#include "folder_store/transitions/folder_transition.h"
#include "json/json.h"

namespace quorex::folder_store {

// A folder path in the form the registry stores it under.
struct ResolvedFolderPath {
  std::string normalized_path;
  std::string display_path;
};

// The canonical path of an existing folder; fails for a missing path, a file or a path that
// is not UTF-8.
ProfileResult<ResolvedFolderPath> resolve_folder_path(std::string_view path);

// The canonical form of a folder that may have been moved or deleted: its nearest existing
// ancestor canonicalised, with the missing names put back. Never fails for a missing path.
ProfileResult<std::string> resolve_moved_folder_path(std::string_view path);

// True when the path runs through a trash folder (".Trash-1000", "$RECYCLE.BIN", ...).
bool is_trash_path(std::string_view path);

// Device and inode of a folder, both absent when it cannot be read.
struct PlatformIdentity {
  std::optional<std::string> volume_id;
  std::optional<std::string> platform_file_id;
};
PlatformIdentity read_platform_identity(std::string_view path);

// The normalized paths of the active folders bound to a Structured Folder, in path order,
// under the Folder Store lock.
ProfileResult<std::vector<std::string>> list_structured_folder_paths(const FolderStore& store);

// Refills the Structured root index from the profile. Takes the Folder Store lock, then,
// after releasing it, the index's write lock.
ProfileResult<void> rebuild_structured_root_index(const FolderStore& store);


// One registered Structured Folder, named and drawn from its bundle's presentation.
struct StructuredRootSummary {
  std::string root_path;
  std::string name;  // folderDisplay's name, else the root's last component
  std::optional<std::string> icon;
  std::optional<json::Value> icon_color;  // as stored, not decoded
  Uuid folder_id;
  StorageMode storage_mode = StorageMode::Local;
};

// One root of the listing: its summary, or why it could not be built. The Folder ID of the
// binding is known whenever the binding resolved, so a damaged bundle can still be forgotten.
struct StructuredRootEntry {
  std::string root_path;
  std::optional<Uuid> folder_id;
  ProfileResult<StructuredRootSummary> summary;
  std::optional<StorageMode> storage_mode;  // the binding's, whenever it resolved
};

// The summary of the Structured Folder registered at `root_path` (a stored normalized path),
// inside the caller's lock: the binding, its bundle opened and checked, and its presentation.
ProfileResult<StructuredRootSummary> build_structured_root_summary(ProfileStore& profile, const std::string& root_path);

// Every active Structured Folder with a current location, in path order, one entry each.
ProfileResult<std::vector<StructuredRootEntry>> list_structured_folder_roots(const FolderStore& store);

// Runs a folder transition under the Folder Store lock, then, after releasing it, rebuilds the
// root index; a failed rebuild is reported although the transition stays committed.
ProfileResult<FolderTransitionOutcome> run_folder_transition_locked(const FolderStore& store, std::string_view path,
                                                                    const FolderTransitionRequest& request,
                                                                    std::uint64_t now);

// Where a new Workspace Folder and its bundle are.
struct FolderTransitionLocation {
  std::string root_path;
  std::string storage_root;
};

// Promotes the folder to a local Structured Folder with the given name, no saved views and a
// Folder ID of its own (a configured folder keeps its own).
ProfileResult<FolderTransitionLocation> initialize_structured_folder(const FolderStore& store, std::string_view path,
                                                                     std::optional<std::string> name,
                                                                     std::uint64_t now);

// Retires a Structured Folder of either storage mode through the forget switch (the outcome
// names its registered path), then rebuilds the root index. The bundle stays on disk.
ProfileResult<FolderTransitionOutcome> forget_workspace(const FolderStore& store, const Uuid& folder_id,
                                                        std::uint64_t now);

}  // namespace quorex::folder_store
