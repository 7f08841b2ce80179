#pragma once

// The writers of a workspace's property definitions and of its properties' options. Each
// `*_writer` runs its body in the workspace's writer frame; each body takes the connection the
// frame lends, checks its identifiers, then commits one domain mutation (nothing is written
// before that commit).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "folder_store/folder_store.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/property.h"

namespace quorex::folder_store {

// --- bodies, on a connection already lent

// No id: a fresh one. Tags, Rating and Calendar enable their slot instead.
Result<workspace::PropertyDef> create_property_body(sqlite::Database& db, const std::optional<std::string>& property_id,
                                                    const std::string& name, const std::string& display_name,
                                                    workspace::PropertyType kind,
                                                    const std::optional<workspace::PropertyConfig>& config);
// A one-way Relation: fresh id, and a fresh id as its name.
Result<workspace::PropertyDef> create_relation_property_body(sqlite::Database& db,
                                                             const workspace::PropertyConfig& config,
                                                             const std::string& display_name);
// One side of a two-way pair under the id the caller drew; a fresh id as its name.
Result<workspace::PropertyDef> create_relation_counterpart_body(sqlite::Database& db, const std::string& property_id,
                                                                const std::string& display_name,
                                                                const workspace::PropertyConfig& config);
Status delete_property_body(sqlite::Database& db, std::string_view property_id);
// With a configuration the id must name a property that is no Formula ("Property not found:
// <id>", "Formula configuration updates must use update_formula_property_cmd").
Status update_property_body(sqlite::Database& db, const FolderStore& store, std::string_view property_id,
                            std::optional<std::string> display_name, IconChange icon,
                            std::optional<workspace::PropertyConfig> config);
Status reorder_properties_body(sqlite::Database& db, const std::vector<std::string>& property_ids);
// The option as read back after its commit ("Created property option was not found: <id>").
Result<workspace::PropertyOption> add_property_option_body(sqlite::Database& db, std::string_view property_id,
                                                           const std::string& label,
                                                           const std::optional<workspace::OptionColor>& color,
                                                           const std::optional<std::string>& option_id,
                                                           const std::optional<std::string>& icon);
// Label, colour and icon are replaced together: neither colour nor icon clears the presentation.
Status update_property_option_body(sqlite::Database& db, std::string_view option_id, const std::string& label,
                                   const std::optional<workspace::OptionColor>& color,
                                   const std::optional<std::string>& icon);
Status delete_property_option_body(sqlite::Database& db, std::string_view option_id);
Status reorder_property_options_body(sqlite::Database& db, std::string_view property_id,
                                     const std::vector<std::string>& option_ids);

// --- writers: the bodies above in the writer frame of the workspace at `path`

Result<workspace::PropertyDef> create_property_writer(WorkspaceAccess& access, std::string_view path,
                                                      WorkspaceChangeKind kind,
                                                      const std::optional<std::string>& property_id,
                                                      const std::string& name, const std::string& display_name,
                                                      workspace::PropertyType property_kind,
                                                      const std::optional<workspace::PropertyConfig>& config);
Result<workspace::PropertyDef> create_relation_property_writer(WorkspaceAccess& access, std::string_view path,
                                                               WorkspaceChangeKind kind,
                                                               const workspace::PropertyConfig& config,
                                                               const std::string& display_name);
Result<workspace::PropertyDef> create_relation_counterpart_writer(WorkspaceAccess& access, std::string_view path,
                                                                  WorkspaceChangeKind kind,
                                                                  const std::string& property_id,
                                                                  const std::string& display_name,
                                                                  const workspace::PropertyConfig& config);
Status delete_property_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                              std::string_view property_id);
Status update_property_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                              std::string_view property_id, const std::optional<std::string>& display_name,
                              const IconChange& icon, const std::optional<workspace::PropertyConfig>& config,
                              const FolderStore& store);
Status reorder_properties_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                 const std::vector<std::string>& property_ids);
Result<workspace::PropertyOption> add_property_option_writer(WorkspaceAccess& access, std::string_view path,
                                                             WorkspaceChangeKind kind, std::string_view property_id,
                                                             const std::string& label,
                                                             const std::optional<workspace::OptionColor>& color,
                                                             const std::optional<std::string>& option_id,
                                                             const std::optional<std::string>& icon);
Status update_property_option_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                     std::string_view option_id, const std::string& label,
                                     const std::optional<workspace::OptionColor>& color,
                                     const std::optional<std::string>& icon);
Status delete_property_option_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                     std::string_view option_id);
Status reorder_property_options_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                       std::string_view property_id, const std::vector<std::string>& option_ids);

}  // namespace quorex::folder_store
