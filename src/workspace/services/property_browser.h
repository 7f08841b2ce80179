#pragma once

// The cross-workspace projection of the global Tags, Rating and Calendar values: every active
// member that carries one, the tag options of the profile, and the labels for filter chips.

#include <string>
#include <string_view>

#include "core/result.h"
#include "folder_store/folder_store.h"

namespace quorex::workspace {

// The root joined with a member's relative path by "/", separators trimmed on both sides.
std::string join_workspace_path(std::string_view root, std::string_view relative);

// The snapshot's JSON text. A workspace whose bundle cannot be read is left out and logged,
// so one unreachable root does not empty the others; a root missing on disk whose bundle is
// readable keeps its files, marked unavailable.
Result<std::string> build_property_browser_projection(const folder_store::FolderStore& store);

}  // namespace quorex::workspace
