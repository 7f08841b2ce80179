#pragma once

// "Refresh Workspaces": the registered Workspace Folders and the portable bundles found under
// the home folder.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_sink.h"
#include "core/result.h"
#include "folder_store/folder_store.h"

namespace quorex::search {

inline constexpr std::string_view kDiscoveryProgressEvent = "quorex-colored:workspace-discovery-progress";

// The progress payload: scanId, scannedDirs, foundWorkspaces and, when given, currentPath.
std::string workspace_discovery_progress_json(const std::string& scan_id, std::uint64_t scanned_dirs,
                                              std::uint64_t found_workspaces,
                                              const std::optional<std::string>& current_path);

// The workspace id of the bundle folder's metadata.db, or why it is no usable bundle. The
// file is read under the time and size limits of a foreign database; `cancel`, once set,
// stops a statement that is running.
Result<std::string> validate_portable_bundle(const std::string& bundle, const std::atomic_bool* cancel = nullptr);

// The path with every link resolved, as text; "Failed to resolve path '<path>': <cause>".
Result<std::string> canonical_path_text(const std::string& path);

// Fails with "cancelled" once the flag is set, and with "Could not resolve user home" or
// "User home is not a directory" without a usable home folder. The roots come sorted.
Result<std::vector<std::string>> scan_home_for_workspaces(const folder_store::FolderStore& store, EventSink& events,
                                                          const std::string& scan_id, const std::atomic_bool& cancel);

}  // namespace quorex::search
