/*
 * Runs single write routines on a workspace's database, each as the body of one writer frame. The
 * frame acquires the runtime of `path`, takes its writer lock, checks out the connection and
 * passes it to the body with the descriptor. Afterwards it records `kind`, so a caller picks the
 * kind but does not record it. If recording fails, that failure is answered in place of the body's
 * result.
 */
#include "folder_store/workspace_access/value_writers.h"

#include <utility>

#include "folder_store/property_definition_loader.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/property_batches.h"
#include "folder_store/workspace_data/value_writes.h"

namespace quorex::folder_store {

using workspace::WorkspaceBatchMutationResult;
using workspace::WorkspaceMutationResult;

Status replace_property_definition_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                          std::string_view property_id, const workspace::PropertyConfig& config) {
  // The body captures the parameters by reference, which holds because the frame runs it before
  // returning. The same goes for the other writers here, whose string views must stay valid for
  // the whole call.
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return update_property_definition(db, property_id, std::nullopt, std::nullopt, config);
  });
}

Result<std::string> add_file_to_workspace_writer(WorkspaceAccess& access, std::string_view path,
                                                 WorkspaceChangeKind kind, std::string_view file_path,
                                                 std::string_view file_name) {
  // The frame records the kind after every body that succeeds, even one that changed no row, so a
  // call for a file that needs no new row still counts as a change.
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return workspace::ensure_member_id_for_path(db, descriptor, file_path, file_name);
  });
}

Result<WorkspaceMutationResult> set_file_property_value_writer(WorkspaceAccess& access, std::string_view path,
                                                               WorkspaceChangeKind kind, const FolderStore& store,
                                                               std::string_view file_path, std::string_view file_name,
                                                               std::string_view property_id,
                                                               workspace::PropertyValue value) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return workspace::set_file_property_value(store, db, descriptor, file_path, file_name, property_id, value);
  });
}

Result<WorkspaceMutationResult> clear_file_property_value_writer(WorkspaceAccess& access, std::string_view path,
                                                                 WorkspaceChangeKind kind, const FolderStore& store,
                                                                 std::string_view file_path,
                                                                 std::string_view property_id) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return workspace::clear_file_property_value(store, db, descriptor, file_path, property_id);
  });
}

Result<WorkspaceBatchMutationResult> set_file_property_values_atomic_writer(
    WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, const FolderStore& store,
    std::string_view file_path, std::string_view file_name,
    const std::vector<workspace::WorkspacePropertyValueMutation>& mutations) {
  // A failing batch may still record its kind. The frame compares the connection's change counter
  // before and after, and that counter includes rolled-back rows: 40 before and 42 after a failed
  // body means the kind is recorded, and the body's failure is still what the caller gets. A
  // failure with the counter still at 40 records nothing.
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return workspace::apply_property_mutations_atomic(store, db, descriptor, file_path, file_name, mutations);
  });
}

Result<WorkspaceBatchMutationResult> set_workspace_folder_tags_writer(WorkspaceAccess& access, std::string_view path,
                                                                      WorkspaceChangeKind kind,
                                                                      const FolderStore& store,
                                                                      std::string_view file_path,
                                                                      std::string_view file_name,
                                                                      const std::vector<std::string>& labels) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
    return workspace::set_member_folder_tags(store, db, descriptor, file_path, file_name, labels);
  });
}

}  // namespace quorex::folder_store
