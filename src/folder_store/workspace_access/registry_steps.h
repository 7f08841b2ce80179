#pragma once

// Selections over the runtime registry, made while the caller holds the registry lock.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

// Whether `runtime` was unused for at least `idle_limit` at `now`; not when its "state" lock
// is poisoned.
bool runtime_is_idle(WorkspaceRuntime& runtime, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration idle_limit);

// Keys of the runtimes unused for at least `idle_limit` at `now`, in registry order. A
// runtime whose "state" lock is poisoned is skipped.
std::vector<std::string> idle_runtime_keys(const WorkspaceAccess::Registry& registry,
                                           std::chrono::steady_clock::time_point now,
                                           std::chrono::steady_clock::duration idle_limit);

// Every registered runtime, or every key, in registry order; the caller lets the registry lock
// go before touching any runtime.
std::vector<std::shared_ptr<WorkspaceRuntime>> snapshot_registered_runtimes(const WorkspaceAccess::Registry& registry);
std::vector<std::string> snapshot_registry_keys(const WorkspaceAccess::Registry& registry);

}  // namespace quorex::folder_store
