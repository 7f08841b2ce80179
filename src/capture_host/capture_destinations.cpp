/*
 * Turns the registry's root listing and each root's workspace schema into the wire records that
 * capture replies carry. Lookup by id and the full listing both start from list_capture_roots, so
 * both share its all-or-nothing failure. A root found there goes through
 * build_capture_destination, which adds the schema's properties. Nothing is kept here between
 * calls.
 */
#include "capture_host/capture_destinations.h"

#include <fmt/format.h>

#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::capture_host {

using workspace::PropertyType;

Result<std::vector<folder_store::StructuredRootSummary>> list_capture_roots(const folder_store::FolderStore& store) {
  auto listed = folder_store::list_structured_folder_roots(store);
  if (!listed) return fail(listed.error().message());
  std::vector<folder_store::StructuredRootSummary> roots;
  roots.reserve(listed->size());
  for (auto& entry : *listed) {
    // One unreadable entry ends the listing, so even a lookup of a different, readable folder
    // fails while it is there.
    if (!entry.summary) return fail(entry.summary.error().message());
    roots.push_back(std::move(*entry.summary));
  }
  return roots;
}

Result<folder_store::StructuredRootSummary> find_capture_destination(const folder_store::FolderStore& store,
                                                                     std::string_view folder_id) {
  auto roots = QX_TRY(list_capture_roots(store));
  for (auto& root : roots) {
    // The comparison is on text, so the id needs no parsing: a malformed or upper-case one matches
    // nothing and ends in the not-found message.
    if (root.folder_id.to_string() == folder_id) return std::move(root);
  }
  return fail(fmt::format("Workspace Folder '{}' was not found", folder_id));
}

std::string_view capture_property_type_name(PropertyType type) {
  // No default label, so a compiler that warns about unhandled enumerators points here when a type
  // is added. A value outside the list falls through to "text".
  switch (type) {
    case PropertyType::Text: return "text";
    case PropertyType::Select: return "select";
    case PropertyType::MultiSelect: return "multiSelect";
    case PropertyType::Tags: return "tags";
    case PropertyType::Status: return "status";
    case PropertyType::Rating: return "rating";
    case PropertyType::Url: return "url";
    case PropertyType::Date: return "date";
    case PropertyType::Calendar: return "calendar";
    case PropertyType::Time: return "time";
    case PropertyType::Number: return "number";
    case PropertyType::Boolean: return "boolean";
    case PropertyType::Relation: return "relation";
    case PropertyType::Rollup: return "rollup";
    case PropertyType::Formula: return "formula";
  }
  return "text";
}

bool capture_property_writable(PropertyType type) {
  // This names the exceptions, so a type added to PropertyType counts as writable until it is
  // listed here.
  return type != PropertyType::Relation && type != PropertyType::Rollup && type != PropertyType::Formula;
}

std::vector<OptionWire> capture_option_wires(const std::vector<workspace::PropertyOption>& options) {
  std::vector<OptionWire> wires;
  wires.reserve(options.size());
  for (const auto& option : options) wires.push_back({option.id, option.value});
  return wires;
}

std::vector<PropertyWire> build_capture_destination_properties(const std::vector<workspace::PropertyDef>& properties) {
  std::vector<PropertyWire> out;
  out.reserve(properties.size());
  for (const auto& property : properties) {
    PropertyWire wire{property.id, property.displayName, std::string(capture_property_type_name(property.type)),
                      capture_property_writable(property.type), {}};
    // Without a config the options stay empty, and destination_value then leaves the key out.
    if (property.config) wire.options = capture_option_wires(property.config->options);
    out.push_back(std::move(wire));
  }
  return out;
}

Result<DestinationWire> build_capture_destination(const folder_store::FolderStore& store,
                                                  const folder_store::StructuredRootSummary& root) {
  auto access = QX_TRY(folder_store::require_workspace_access(store));
  DestinationWire destination{root.folder_id.to_string(), root.name, root.root_path, root.icon, {}};
  // The schema's error is dropped here, so the result looks the same as for a schema without
  // properties; only the access failure above reaches the caller.
  if (auto schema = folder_store::read_workspace_schema(*access, root.root_path)) {
    destination.properties = build_capture_destination_properties(*schema);
  }
  return destination;
}

Result<DestinationWire> get_capture_destination(const folder_store::FolderStore& store, std::string_view folder_id) {
  auto root = QX_TRY(find_capture_destination(store, folder_id));
  return build_capture_destination(store, root);
}

Result<std::vector<DestinationWire>> list_capture_destinations(const folder_store::FolderStore& store) {
  auto roots = QX_TRY(list_capture_roots(store));
  std::vector<DestinationWire> out;
  out.reserve(roots.size());
  for (const auto& root : roots) {
    // Unlike a bad entry in the listing, a root that fails to build is skipped. If access is
    // refused for each root, the result is an empty list and not an error.
    if (auto destination = build_capture_destination(store, root)) out.push_back(std::move(*destination));
  }
  return out;
}

}  // namespace quorex::capture_host
