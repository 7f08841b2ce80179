#pragma once

// Selections over the runtime registry, made while the caller holds the registry lock.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

// A copy of `key` when the runtime was last used `idle_period` or longer ago by its own clock;
// none when it was used more recently or its "state" lock is poisoned.
std::optional<std::string> runtime_idle_key(std::chrono::nanoseconds idle_period, const std::string& key,
                                            WorkspaceRuntime& runtime);

// The keys `runtime_idle_key` gives back, in registry order.
std::vector<std::string> idle_runtime_keys(const WorkspaceAccess::Registry& registry,
                                           std::chrono::nanoseconds idle_period);

// Every registered runtime, or every key, in registry order; the caller lets the registry lock
// go before touching any runtime.
std::vector<std::shared_ptr<WorkspaceRuntime>> snapshot_registered_runtimes(const WorkspaceAccess::Registry& registry);
std::vector<std::string> snapshot_registry_keys(const WorkspaceAccess::Registry& registry);

}  // namespace quorex::folder_store
