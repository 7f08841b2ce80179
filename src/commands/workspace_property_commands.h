/*
 * Declares one free function per command, which callers reach with by-value arguments, so nothing
 * here keeps a reference to caller data. Commands take either the store itself or a workspace
 * access the caller has already obtained; the second kind leaves getting that access to the
 * caller. Failure travels in the returned Result or Status, and a JsonText return is reply text
 * that is already encoded. The functions share no state here, but set_file_relations_cmd is also
 * the route the general value commands use: setting, clearing or batch-writing a Relation property
 * ends up in it.
 */
#pragma once

// The commands that create a Workspace Folder and report the health of the registered ones,
// change its property definitions and options, and read and write its Relation values
// (two-way pairs included). Each is a checking front over one workspace access operation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/binding.h"
#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/property_definition_loader.h"
#include "formula/engine/collection_steps.h"
#include "workspace/model/property.h"
#include "workspace/model/registry.h"
#include "workspace/model/results.h"
#include "workspace/model/view.h"

namespace quorex::commands {

Result<workspace::WorkspaceCleanupPreview> preview_missing_workspace_cleanup_cmd(
    std::shared_ptr<folder_store::FolderStore> store);

// Creation and identity.
Result<workspace::WorkspaceSchema> init_workspace_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                      std::string path, std::optional<std::string> name,
                                                      std::uint64_t now_ms);
Result<std::string> get_workspace_id_cmd(std::string path, std::shared_ptr<folder_store::WorkspaceAccess> access);
Result<std::string> get_workspace_storage_mode_cmd(std::string path,
                                                   std::shared_ptr<folder_store::WorkspaceAccess> access);
// The reply text: {"workspaceRoot": ...} or null.
Result<JsonText> resolve_workspace_nav_context_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string path);

// Property definitions and options. `icon` of an update: none keeps it, a change to none
// removes it.
Result<workspace::PropertyDef> create_property_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                   std::string workspace_path, std::string name,
                                                   std::string display_name, workspace::PropertyType property_type,
                                                   std::optional<workspace::PropertyConfig> config,
                                                   std::optional<std::string> property_id);
// An absent display name or config is a field the caller did not send. The icon needs its own
// IconChange type because a plain optional string has a single empty state, which could not tell
// "leave it" from "take it away". There is no parameter for the property type, so a type change
// cannot be asked for directly here.
Status update_property_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path,
                           std::string property_id, std::optional<std::string> display_name,
                           folder_store::IconChange icon, std::optional<workspace::PropertyConfig> config);
Status delete_property_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path,
                           std::string property_id);
// The position of an id in property_ids is the requested position of that property, so callers
// must not sort or regroup the list on the way in.
Status reorder_properties_cmd(std::string workspace_path, std::vector<std::string> property_ids,
                              std::shared_ptr<folder_store::WorkspaceAccess> access);
Result<std::vector<workspace::PropertyDef>> get_properties_cmd(std::string workspace_path,
                                                               std::shared_ptr<folder_store::WorkspaceAccess> access);
// The option comes back as a value because the caller may leave option_id out; read the result
// rather than assuming it equals the arguments.
Result<workspace::PropertyOption> add_property_option_cmd(std::string workspace_path, std::string property_id,
                                                          std::string value, std::optional<workspace::OptionColor> color,
                                                          std::optional<std::string> option_id,
                                                          std::optional<std::string> icon,
                                                          std::shared_ptr<folder_store::WorkspaceAccess> access);
// Takes no property id, unlike adding or reordering options, so the option id alone has to pick
// out the option within the workspace. Colour and icon are plain optionals here: there is no
// separate "keep" state as update_property_cmd has for its icon.
Status update_property_option_cmd(std::string workspace_path, std::string option_id, std::string value,
                                  std::optional<workspace::OptionColor> color, std::optional<std::string> icon,
                                  std::shared_ptr<folder_store::WorkspaceAccess> access);
Status delete_property_option_cmd(std::string workspace_path, std::string option_id,
                                  std::shared_ptr<folder_store::WorkspaceAccess> access);
// Needs the property id as well as the option ids, since the order belongs to one property's
// options and not to the workspace as a whole.
Status reorder_property_options_cmd(std::string workspace_path, std::string property_id,
                                    std::vector<std::string> option_ids,
                                    std::shared_ptr<folder_store::WorkspaceAccess> access);
// {"semanticChanged": ...}
Result<JsonText> update_formula_property_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                             std::string workspace_path, std::string property_id,
                                             std::optional<std::string> display_name, folder_store::IconChange icon,
                                             formula::FormulaConfigMap formula_configs);

// Relation values and two-way pairs. `keep` is "this", "counterpart" or "none".
Result<workspace::WorkspaceMutationResult> set_file_relations_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                                  std::string workspace_path, std::string file_path,
                                                                  std::string filename, std::string property_id,
                                                                  std::vector<workspace::RelationTarget> targets);
// Reads by path and property id and needs no filename, which the matching setter does ask for.
Result<std::vector<workspace::RelationTarget>> get_file_relations_cmd(std::string workspace_path, std::string file_path,
                                                                      std::string property_id,
                                                                      std::shared_ptr<folder_store::WorkspaceAccess> access);
// The relation cells map: file path to property id to its targets.
Result<JsonText> get_all_file_relations_cmd(std::string workspace_path,
                                            std::shared_ptr<folder_store::WorkspaceAccess> access);
// The counterpart name is optional because the direction is chosen by the caller at creation.
// Compare convert_relation_to_two_way_cmd, where a second side is the whole point and its name is
// therefore required.
Result<workspace::RelationPropertyCreateResult> create_relation_property_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path, std::string target_workspace_path,
    std::string display_name, std::optional<std::string> counterpart_display_name,
    workspace::RelationDirection direction);
// Starts from a Relation property that already exists, so it takes that property's id and no
// target workspace path.
Result<workspace::RelationPairLifecycleResult> convert_relation_to_two_way_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path, std::string property_id,
    std::string counterpart_display_name);
// `keep` is plain text and not an enum, so the compiler cannot catch a misspelt value; a new
// choice has to be added wherever the string is checked as well as at the callers.
Result<workspace::RelationPairLifecycleResult> change_two_way_relation_cmd(
    std::shared_ptr<folder_store::FolderStore> store, std::string workspace_path, std::string property_id,
    std::string keep);

}  // namespace quorex::commands
