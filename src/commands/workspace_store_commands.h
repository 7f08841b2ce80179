#pragma once

// The commands that read and change one Workspace Folder's values, schema, saved views,
// notes, backlinks, listings and membership: each checks its file path, then runs one reader
// or writer of workspace access. The gate (the last parameter) is read by the binding.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/json_text.h"
#include "core/result.h"
#include "folder_store/folder_store.h"
#include "shell/app.h"
#include "workspace/model/property.h"
#include "workspace/model/registry.h"
#include "workspace/model/requests.h"
#include "workspace/model/results.h"
#include "workspace/model/view.h"

namespace quorex::commands {

using StorePtr = std::shared_ptr<folder_store::FolderStore>;
using AccessPtr = std::shared_ptr<folder_store::WorkspaceAccess>;
using PropertyValueMap = std::unordered_map<std::string, workspace::PropertyValue>;

// --- values

Result<JsonText> get_all_property_values_cmd(StorePtr store, std::string workspace_path, AccessPtr access);
Result<std::optional<workspace::PropertyValue>> get_file_property_value_cmd(StorePtr store,
                                                                           std::string workspace_path,
                                                                           std::string file_path,
                                                                           std::string property_id,
                                                                           AccessPtr access);
Result<PropertyValueMap> get_all_file_property_values_cmd(StorePtr store, std::string workspace_path,
                                                          std::string file_path, AccessPtr access);
Result<std::vector<workspace::WorkspaceCellValue>> get_workspace_property_values_batch_cmd(
    StorePtr store, std::string workspace_path, std::vector<std::string> file_paths,
    std::vector<std::string> property_ids, AccessPtr access);

Result<workspace::WorkspaceMutationResult> set_file_property_value_cmd(StorePtr store, std::string workspace_path,
                                                                       std::string file_path, std::string filename,
                                                                       std::string property_id,
                                                                       workspace::PropertyValue value,
                                                                       AccessPtr access);
Result<workspace::WorkspaceMutationResult> clear_file_property_value_cmd(StorePtr store, std::string workspace_path,
                                                                         std::string file_path,
                                                                         std::string property_id, AccessPtr access);
Result<workspace::WorkspaceBatchMutationResult> set_file_property_values_atomic_cmd(
    StorePtr store, std::string workspace_path, std::string file_path, std::string filename,
    std::vector<workspace::WorkspacePropertyValueMutation> mutations, AccessPtr access);
Result<workspace::WorkspaceBatchMutationResult> set_workspace_folder_tags_cmd(StorePtr store,
                                                                              std::string workspace_path,
                                                                              std::string file_path,
                                                                              std::string filename,
                                                                              std::vector<std::string> tags,
                                                                              AccessPtr access);

// One "pending" delta per Formula property that is the written property or lists it among its
// formula's dependencies, in definition order.
std::vector<workspace::WorkspaceCellDelta> collect_pending_formula_deltas(
    const workspace::WorkspaceDescriptor& descriptor, const std::vector<workspace::PropertyDef>& properties,
    std::string_view file_id, std::string_view file_path, std::string_view property_id,
    std::uint64_t mutation_version);

// Appends each change whose cell is not yet listed; a listed one is replaced only by a change
// of a higher mutation version.
void merge_cell_deltas(std::vector<workspace::WorkspaceCellDelta>& into,
                       const std::vector<workspace::WorkspaceCellDelta>& changes);

// --- schema, page and saved views

Result<workspace::WorkspaceSchema> get_workspace_schema_cmd(StorePtr store, std::string path);
// No readiness gate: it depends on the schema document only.
Result<std::vector<workspace::SavedWorkspaceView>> get_saved_views_cmd(StorePtr store, std::string path);
// The reply of "get_saved_views_cmd". Asked ahead of the Workspace checks (`only_if_workspace`), the
// views are read from the bundle itself, apart from the profile's store, whose checks of the bundle
// would hold back the listing's stored keys read beside them; null when they cannot be read so
// (the start-up asks again after its checks) or the folder is not bound to its Workspace data.
Result<JsonText> saved_views_reply_cmd(std::reference_wrapper<shell::App> app, std::optional<bool> only_if_workspace,
                                       StorePtr store, std::string path);
Status save_workspace_schema_cmd(StorePtr store, std::string path, workspace::WorkspaceSchema schema,
                                 AccessPtr access);
Result<workspace::SavedWorkspaceView> save_workspace_view_cmd(StorePtr store, std::string path,
                                                              workspace::SavedWorkspaceView view, AccessPtr access);
Status reorder_saved_views_cmd(StorePtr store, std::string path, std::vector<std::string> view_ids,
                               AccessPtr access);
Status delete_workspace_view_cmd(StorePtr store, std::string path, std::string view_id, AccessPtr access);
Status update_workspace_page_config_cmd(StorePtr store, std::string path, workspace::WorkspacePageConfig page,
                                        AccessPtr access);

// --- notes and backlinks

Result<std::optional<std::string>> get_file_note_cmd(StorePtr store, std::string workspace_path,
                                                     std::string file_path, AccessPtr access);
Status set_file_note_cmd(StorePtr store, std::string workspace_path, std::string file_path, std::string content,
                         AccessPtr access);
Result<std::vector<std::string>> get_noted_file_ids_cmd(StorePtr store, std::string workspace_path,
                                                        AccessPtr access);
Result<JsonText> get_backlinks_cmd(StorePtr store, std::string workspace_path, std::string target_collection,
                                   std::string target_file_id, AccessPtr access);

// --- listings and membership

Result<std::vector<workspace::WorkspaceFile>> get_workspace_files_cmd(StorePtr store, std::string path,
                                                                      AccessPtr access);
Result<std::vector<workspace::FileBrief>> get_workspace_files_brief_cmd(StorePtr store, std::string path,
                                                                        AccessPtr access);
Result<std::vector<workspace::WorkspaceFile>> get_workspace_files_for_dir_cmd(StorePtr store,
                                                                              std::string workspace_path,
                                                                              std::string dir_path,
                                                                              AccessPtr access);
// The member id; the same member for the same file.
Result<std::string> add_file_to_workspace_cmd(StorePtr store, std::string workspace_path, std::string file_path,
                                              std::string filename, AccessPtr access);

}  // namespace quorex::commands
