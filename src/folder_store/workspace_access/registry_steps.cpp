/*
 * Selects keys or runtimes by walking the registry's `order` list and looking each key up in its
 * `runtimes` map. Results therefore follow `order`, and a key without a map entry is skipped. The
 * idle selection also reads each runtime's state, while the two snapshots copy only pointers or
 * keys.
 */
#include "folder_store/workspace_access/registry_steps.h"

namespace quorex::folder_store {

std::optional<std::string> runtime_idle_key(std::chrono::nanoseconds idle_period, const std::string& key,
                                            WorkspaceRuntime& runtime) {
  auto last_used = runtime.with_state([](WorkspaceRuntime::State& state) { return state.last_used; });
  // An age equal to the period counts as idle: with a period of 60 s, 60 s unused gives the key
  // and 59 s does not.
  if (!last_used || runtime.now() - *last_used < idle_period) return std::nullopt;
  return key;
}

std::vector<std::string> idle_runtime_keys(const WorkspaceAccess::Registry& registry,
                                           std::chrono::nanoseconds idle_period) {
  std::vector<std::string> keys;
  for (const std::string& key : registry.order) {
    auto found = registry.runtimes.find(key);
    // A null runtime is skipped as well, because the next step dereferences it.
    if (found == registry.runtimes.end() || !found->second) continue;
    if (auto idle = runtime_idle_key(idle_period, key, *found->second)) keys.push_back(std::move(*idle));
  }
  return keys;
}

std::vector<std::shared_ptr<WorkspaceRuntime>> snapshot_registered_runtimes(const WorkspaceAccess::Registry& registry) {
  std::vector<std::shared_ptr<WorkspaceRuntime>> runtimes;
  runtimes.reserve(registry.order.size());
  for (const std::string& key : registry.order) {
    auto found = registry.runtimes.find(key);
    // The copied shared pointer keeps the runtime alive for the caller even if its registry entry
    // is erased later.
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
