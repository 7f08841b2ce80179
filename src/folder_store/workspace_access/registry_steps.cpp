#include "folder_store/workspace_access/registry_steps.h"

namespace quorex::folder_store {

bool runtime_is_idle(WorkspaceRuntime& runtime, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration idle_limit) {
  auto last_used = runtime.with_state([](WorkspaceRuntime::State& state) { return state.last_used; });
  return last_used && now - *last_used >= idle_limit;
}

std::vector<std::string> idle_runtime_keys(const WorkspaceAccess::Registry& registry,
                                           std::chrono::steady_clock::time_point now,
                                           std::chrono::steady_clock::duration idle_limit) {
  std::vector<std::string> keys;
  for (const std::string& key : registry.order) {
    auto found = registry.runtimes.find(key);
    if (found == registry.runtimes.end() || !found->second) continue;
    if (runtime_is_idle(*found->second, now, idle_limit)) keys.push_back(key);
  }
  return keys;
}

std::vector<std::shared_ptr<WorkspaceRuntime>> snapshot_registered_runtimes(const WorkspaceAccess::Registry& registry) {
  std::vector<std::shared_ptr<WorkspaceRuntime>> runtimes;
  runtimes.reserve(registry.order.size());
  for (const std::string& key : registry.order) {
    auto found = registry.runtimes.find(key);
    if (found != registry.runtimes.end()) runtimes.push_back(found->second);
  }
  return runtimes;
}

std::vector<std::string> snapshot_registry_keys(const WorkspaceAccess::Registry& registry) {
  std::vector<std::string> keys;
  keys.reserve(registry.order.size());
  for (const std::string& key : registry.order) {
    if (registry.runtimes.contains(key)) keys.push_back(key);
  }
  return keys;
}

}  // namespace quorex::folder_store
