#pragma once

// Relation targets named as their members are now: each target workspace is read in its own
// reader frame, one after another, so call these holding no connection lease.

#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/computations/relation_target_names.h"

namespace quorex::folder_store {

// A workspace that cannot be reached is passed over, its targets keeping their snapshots.
// Never fails.
workspace::RelationTargetNames read_relation_target_names(WorkspaceAccess& access,
                                                          const workspace::RelationTargetKeys& keys);

// Every target `result` holds, renamed in place.
template <class T>
void name_relation_targets_now(WorkspaceAccess& access, T& result) {
  const workspace::RelationTargetKeys keys = workspace::relation_target_keys(result);
  if (keys.empty()) return;
  workspace::apply_relation_target_names(read_relation_target_names(access, keys), result);
}

}  // namespace quorex::folder_store
