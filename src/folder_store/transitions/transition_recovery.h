#pragma once

#include <cstddef>
#include <cstdint>

#include "folder_store/folder_store.h"

namespace quorex::folder_store {

struct TransitionRecovery {
  std::size_t completed = 0;
  std::size_t failed = 0;
  std::size_t left_open = 0;  // rows whose settling failed; tried again at the next start
};

// Settles every folder transition a crash left without a terminal state, per Folder ID, oldest
// first: a row that a later row of the same folder follows is finalized "failed" as it is; the
// last one is completed when its switch committed (its clean-up finished) and failed when not
// (its disk steps undone, a published conversion destination kept for a later adoption).
// Runs at store activation before the store is marked ready; never in the capture host.
ProfileResult<TransitionRecovery> settle_unfinished_folder_transitions(const FolderStore& store, std::uint64_t now);

}  // namespace quorex::folder_store
