/*
 * Collects current names for Relation targets by visiting the target workspaces in turn, with one
 * shared result passed into each visit.
 */
#include "folder_store/workspace_access/relation_target_reads.h"

#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/member_files.h"

namespace quorex::folder_store {

workspace::RelationTargetNames read_relation_target_names(WorkspaceAccess& access,
                                                          const workspace::RelationTargetKeys& keys) {
  workspace::RelationTargetNames names;
  for (const auto& [workspace_id, members] : keys.by_workspace()) {
    // An unavailable workspace leaves its targets as stored.
    (void)with_workspace_reader_by_id(access, workspace_id,
                                      [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) -> Status {
                                        // `names` is captured by reference, so the visits fill one
                                        // object. A failed status ends only this workspace's read:
                                        // the frame's result is discarded and the loop goes on.
                                        return workspace::read_current_relation_targets(db, descriptor, workspace_id,
                                                                                        members, names);
                                      });
  }
  return names;
}

}  // namespace quorex::folder_store
