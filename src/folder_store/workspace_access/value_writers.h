#pragma once

// The writers of what a workspace says about its files: membership, property values, the
// built-in Tags value, and the definition replacement the two-way Relation commands use.
// Each runs one routine of the workspace data layer in the writer frame and answers it
// unchanged.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/property.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"

namespace quorex::folder_store {

// The configuration only; display name and icon stay.
Status replace_property_definition_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                          std::string_view property_id, const workspace::PropertyConfig& config);

// The member id as canonical text.
Result<std::string> add_file_to_workspace_writer(WorkspaceAccess& access, std::string_view path,
                                                 WorkspaceChangeKind kind, std::string_view file_path,
                                                 std::string_view file_name);

Result<workspace::WorkspaceMutationResult> set_file_property_value_writer(
    WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, const FolderStore& store,
    std::string_view file_path, std::string_view file_name, std::string_view property_id,
    workspace::PropertyValue value);

Result<workspace::WorkspaceMutationResult> clear_file_property_value_writer(WorkspaceAccess& access,
                                                                            std::string_view path,
                                                                            WorkspaceChangeKind kind,
                                                                            const FolderStore& store,
                                                                            std::string_view file_path,
                                                                            std::string_view property_id);

Result<workspace::WorkspaceBatchMutationResult> set_file_property_values_atomic_writer(
    WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, const FolderStore& store,
    std::string_view file_path, std::string_view file_name,
    const std::vector<workspace::WorkspacePropertyValueMutation>& mutations);

Result<workspace::WorkspaceBatchMutationResult> set_workspace_folder_tags_writer(
    WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, const FolderStore& store,
    std::string_view file_path, std::string_view file_name, const std::vector<std::string>& labels);

}  // namespace quorex::folder_store
