#pragma once

// The idle sweep of the runtime registry: runtimes nobody has used for the idle period, and
// nobody holds, leave the registry and close their connection.

#include <chrono>
#include <optional>
#include <string>

#include "core/result.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

// Removes the idle runtimes that only the registry holds and whose locks are all free, then
// closes their connections. Fails only on a poisoned registry lock.
Status evict_idle_workspace_runtimes(WorkspaceAccess& access);

}  // namespace quorex::folder_store
