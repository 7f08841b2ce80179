#pragma once

// The search cancel map: one flag per running search generation.

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/result.h"
#include "services/managed_states.h"

namespace quorex::search {

using CancelFlag = std::shared_ptr<std::atomic_bool>;

// A new flag under the generation; a flag stored there before is forgotten.
Result<CancelFlag> register_search_cancel_flag(services::SearchCancelState& state, std::uint64_t generation);
// Removes the generation's entry only when it holds this very flag.
Status unregister_search_cancel_flag(services::SearchCancelState& state, std::uint64_t generation,
                                     const CancelFlag& flag);
// Sets the generation's flag; an unknown generation changes nothing.
Status cancel_search(services::SearchCancelState& state, std::uint64_t generation);

}  // namespace quorex::search
