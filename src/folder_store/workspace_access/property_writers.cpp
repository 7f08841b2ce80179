/*
 * Creates, changes, orders and deletes property definitions and their options. Writers enter the
 * workspace's writer frame and pass the lent connection to the body of the same name, where the
 * real work is done. Bodies turn text ids into Uuids or hand them on as text, then go through
 * `commit`, the shared creation function or the shared definition update. Because ids are parsed
 * ahead of the mutation, a malformed one ends the call with nothing committed by that body.
 */
#include "folder_store/workspace_access/property_writers.h"

#include <utility>

#include "core/uuid.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/property_creation.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_access/workspace_ids.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/stored_values.h"
#include "formula/engine/definition_check.h"
#include "workspace/computations/mutation_steps.h"
#include "workspace/model/stored_forms.h"

namespace quorex::folder_store {

namespace m = structured::mutation;
using workspace::PropertyConfig;
using workspace::PropertyDef;
using workspace::PropertyOption;
using workspace::PropertyType;

namespace {

// Drops whatever the commit yields on success and keeps only its error, for bodies that have
// nothing to report back but a Status.
Status commit(sqlite::Database& db, structured::StructuredDomainMutation mutation) {
  QX_TRY_VOID(structured::commit_structured_mutation(db, std::move(mutation)));
  return {};
}

}  // namespace

Result<PropertyDef> create_property_body(sqlite::Database& db, const std::optional<std::string>& property_id,
                                         const std::string& name, const std::string& display_name, PropertyType kind,
                                         const std::optional<PropertyConfig>& config) {
  // The argument of `value_or` is evaluated either way, so a random id is drawn even when the
  // caller gave one; it is then simply discarded. The id stays text here and is not parsed before
  // it is passed on.
  std::string id = property_id.value_or(Uuid::random_v4().to_string());
  return structured::create_property(db, id, name, display_name, kind, config);
}

Result<PropertyDef> create_relation_property_body(sqlite::Database& db, const PropertyConfig& config,
                                                  const std::string& display_name) {
  std::string id = Uuid::random_v4().to_string();
  // The name comes from a second draw, so it differs from the id; only the display name is the
  // caller's.
  return structured::create_property(db, id, Uuid::random_v4().to_string(), display_name, PropertyType::Relation,
                                     config);
}

// Differs from the one-way form only in where the id comes from: the caller must know it
// beforehand, and the returned definition is created under that same id.
Result<PropertyDef> create_relation_counterpart_body(sqlite::Database& db, const std::string& property_id,
                                                     const std::string& display_name, const PropertyConfig& config) {
  return structured::create_property(db, property_id, Uuid::random_v4().to_string(), display_name,
                                     PropertyType::Relation, config);
}

Status delete_property_body(sqlite::Database& db, std::string_view property_id) {
  Uuid id = QX_TRY(workspace::parse_property_id(property_id));
  return commit(db, m::DeleteProperty{id});
}

Status update_property_body(sqlite::Database& db, const FolderStore& store, std::string_view property_id,
                            std::optional<std::string> display_name, IconChange icon,
                            std::optional<PropertyConfig> config) {
  // Only a configuration change needs the definitions loaded and checked; a new display name or
  // icon alone skips both. The global tag options are built first because the loader takes them as
  // input. The check must stay ahead of the update below, since it is what keeps a Formula's
  // configuration from being replaced through this route.
  if (config) {
    std::vector<PropertyDef> globals = QX_TRY(workspace::build_global_tag_options(store));
    std::vector<PropertyDef> defs = QX_TRY(load_property_configs(db, std::move(globals)));
    QX_TRY_VOID(formula::check_generic_property_update(defs, std::string(property_id)));
  }
  return update_property_definition(db, property_id, std::move(display_name), std::move(icon), std::move(config));
}

Status reorder_properties_body(sqlite::Database& db, const std::vector<std::string>& property_ids) {
  m::ReorderProperties reorder;
  reorder.property_ids.reserve(property_ids.size());
  // The whole list is parsed before the commit: with three ids of which the second is malformed,
  // the call returns at the second and the stored order is untouched.
  for (const std::string& text : property_ids) reorder.property_ids.push_back(QX_TRY(workspace::parse_property_id(text)));
  return commit(db, std::move(reorder));
}

Result<PropertyOption> add_property_option_body(sqlite::Database& db, std::string_view property_id,
                                                const std::string& label,
                                                const std::optional<workspace::OptionColor>& color,
                                                const std::optional<std::string>& option_id,
                                                const std::optional<std::string>& icon) {
  // An id supplied by the caller is used as the option's id, which lets the caller know it before
  // the call returns; without one a random id is drawn. Either way the text goes through the same
  // parse below.
  std::string option_text = option_id.value_or(Uuid::random_v4().to_string());
  // The Tags options are the profile's global tags, so "tags" is no id here.
  Uuid property = QX_TRY(parse_named_id("property", property_id));
  Uuid option = QX_TRY(parse_named_id("option", option_text));
  QX_TRY_VOID(commit(db, m::AddPropertyOption{.property_id = property,
                                              .option_id = option,
                                              .label = label,
                                              .presentation_json = workspace::encode_option_presentation(color, icon)}));
  // Reads the options back so that the caller gets the option in its stored form instead of one
  // rebuilt from the arguments. This listing reports a structured error, which has to be turned
  // into text before it can be returned from here.
  auto rows = structured::list_property_options(db, property);
  if (!rows) return fail(structured::structured_error_text(std::move(rows).error()));
  for (const auto& row : *rows) {
    // Matches on the Uuid rather than the label, so another option with an equal label cannot be
    // returned by mistake.
    if (row.option_id != option) continue;
    return workspace::option_row_to_property_option(row);
  }
  // Reached only after the commit has succeeded, so it reports a failed read-back and not a
  // refused mutation.
  return fail("Created property option was not found: " + option.to_string());
}

// The option id alone identifies the target; no property id is needed. A caller changing just the
// label must pass the current colour and icon again, or they are lost.
Status update_property_option_body(sqlite::Database& db, std::string_view option_id, const std::string& label,
                                   const std::optional<workspace::OptionColor>& color,
                                   const std::optional<std::string>& icon) {
  Uuid option = QX_TRY(parse_named_id("option", option_id));
  return commit(db, m::UpdatePropertyOption{.option_id = option,
                                            .label = label,
                                            .presentation_json = workspace::encode_option_presentation(color, icon)});
}

Status delete_property_option_body(sqlite::Database& db, std::string_view option_id) {
  Uuid option = QX_TRY(parse_named_id("option", option_id));
  return commit(db, m::DeletePropertyOption{option});
}

Status reorder_property_options_body(sqlite::Database& db, std::string_view property_id,
                                     const std::vector<std::string>& option_ids) {
  // The property id is parsed first, so when both it and an option id are malformed, the
  // property's error is the one returned. The option list is parsed in full before the mutation is
  // built.
  Uuid property = QX_TRY(parse_named_id("property", property_id));
  std::vector<Uuid> options = QX_TRY(workspace::parse_option_ids(option_ids));
  return commit(db, m::ReorderPropertyOptions{.property_id = property, .option_ids = std::move(options)});
}

Result<PropertyDef> create_property_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                           const std::optional<std::string>& property_id, const std::string& name,
                                           const std::string& display_name, PropertyType property_kind,
                                           const std::optional<PropertyConfig>& config) {
  // The lambda borrows the arguments by reference, so it relies on the frame finishing the body
  // before this call returns. The descriptor goes unnamed because property bodies need only the
  // connection. The same holds for the writers below.
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return create_property_body(db, property_id, name, display_name, property_kind, config);
  });
}

Result<PropertyDef> create_relation_property_writer(WorkspaceAccess& access, std::string_view path,
                                                    WorkspaceChangeKind kind, const PropertyConfig& config,
                                                    const std::string& display_name) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return create_relation_property_body(db, config, display_name);
  });
}

Result<PropertyDef> create_relation_counterpart_writer(WorkspaceAccess& access, std::string_view path,
                                                       WorkspaceChangeKind kind, const std::string& property_id,
                                                       const std::string& display_name,
                                                       const PropertyConfig& config) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return create_relation_counterpart_body(db, property_id, display_name, config);
  });
}

Status delete_property_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                              std::string_view property_id) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return delete_property_body(db, property_id);
  });
}

Status update_property_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                              std::string_view property_id, const std::optional<std::string>& display_name,
                              const IconChange& icon, const std::optional<PropertyConfig>& config,
                              const FolderStore& store) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    // The body takes display name, icon and configuration by value and moves from them, so passing
    // these const references makes copies and leaves the caller's values intact. The store is
    // needed for the global tag options read when a configuration is given.
    return update_property_body(db, store, property_id, display_name, icon, config);
  });
}

Status reorder_properties_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                 const std::vector<std::string>& property_ids) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return reorder_properties_body(db, property_ids);
  });
}

Result<PropertyOption> add_property_option_writer(WorkspaceAccess& access, std::string_view path,
                                                  WorkspaceChangeKind kind, std::string_view property_id,
                                                  const std::string& label,
                                                  const std::optional<workspace::OptionColor>& color,
                                                  const std::optional<std::string>& option_id,
                                                  const std::optional<std::string>& icon) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    // Commit and read-back both happen inside this frame, on the same connection, so the option
    // returned is read before the frame hands back control.
    return add_property_option_body(db, property_id, label, color, option_id, icon);
  });
}

Status update_property_option_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                     std::string_view option_id, const std::string& label,
                                     const std::optional<workspace::OptionColor>& color,
                                     const std::optional<std::string>& icon) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return update_property_option_body(db, option_id, label, color, icon);
  });
}

Status delete_property_option_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                     std::string_view option_id) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return delete_property_option_body(db, option_id);
  });
}

Status reorder_property_options_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                       std::string_view property_id, const std::vector<std::string>& option_ids) {
  return with_workspace_writer(access, path, kind, [&](sqlite::Database& db, const WorkspaceDescriptor&) {
    return reorder_property_options_body(db, property_id, option_ids);
  });
}

}  // namespace quorex::folder_store
