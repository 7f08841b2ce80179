/*
 * Keeps one shared stop flag per search generation, which the search polls and cancel_search sets
 * through the map.
 */
#include "services/search/search_cancel.h"

namespace quorex::search {

Result<CancelFlag> register_search_cancel_flag(services::SearchCancelState& state, std::uint64_t generation) {
  auto flag = std::make_shared<std::atomic_bool>(false);
  QX_TRY_VOID(state.running.with([&](auto& running) { running.insert_or_assign(generation, flag); }));
  return flag;
}

Status unregister_search_cancel_flag(services::SearchCancelState& state, std::uint64_t generation,
                                     const CancelFlag& flag) {
  return state.running.with([&](auto& running) {
    auto found = running.find(generation);
    // Comparing the pointers protects a newer search: if generation 7 was registered again, the
    // first search finds another flag there and leaves it.
    if (found != running.end() && found->second == flag) running.erase(found);
  });
}

Status cancel_search(services::SearchCancelState& state, std::uint64_t generation) {
  return state.running.with([&](auto& running) {
    auto found = running.find(generation);
    if (found != running.end()) found->second->store(true);
  });
}

}  // namespace quorex::search
