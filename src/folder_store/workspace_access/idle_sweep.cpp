#include "folder_store/workspace_access/idle_sweep.h"

#include "folder_store/workspace_access/registry_steps.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace quorex::folder_store {

namespace {

// Called under the registry lock. A runtime someone else holds a reference to may be in the
// middle of work, and dropping it would let the next acquisition make a second runtime on the
// same bundle beside it; the lock checks also catch a holder that kept no reference.
bool held_by_registry_only(const std::shared_ptr<WorkspaceRuntime>& runtime) {
  if (runtime.use_count() != 1 || !runtime->connection_idle()) return false;
  auto transition = runtime->descriptor_transition.try_lock();
  if (!transition) return false;
  auto maintenance = runtime->maintenance.try_lock();
  if (!maintenance) return false;
  return runtime->writer.try_lock().has_value();
}

}  // namespace

Status evict_idle_workspace_runtimes(WorkspaceAccess& access) {
  const std::chrono::nanoseconds idle_period = WorkspaceAccess::kIdlePeriod;
  auto removed = QX_TRY(access.with_registry([&](WorkspaceAccess::Registry& registry) {
    std::vector<std::shared_ptr<WorkspaceRuntime>> removed;
    for (const std::string& id : idle_runtime_keys(registry, idle_period)) {
      if (held_by_registry_only(registry.runtimes.at(id))) removed.push_back(registry.erase(id));
    }
    return removed;
  }));
  for (auto& runtime : removed) close_workspace_connection(*runtime);
  return {};
}

}  // namespace quorex::folder_store
