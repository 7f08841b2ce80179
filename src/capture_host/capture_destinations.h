#pragma once

// The Workspace Folders a capture can go to: the registry's listing of Structured Folder
// roots, each with the properties of its workspace schema.

#include <string_view>
#include <vector>

#include "capture_host/capture_records.h"
#include "core/result.h"
#include "folder_store/folder_registry.h"
#include "folder_store/folder_store.h"
#include "workspace/model/property.h"

namespace quorex::capture_host {

// The listed roots in path order. One root whose binding or presentation cannot be read fails
// the whole listing with its text.
Result<std::vector<folder_store::StructuredRootSummary>> list_capture_roots(const folder_store::FolderStore& store);

// The listed root whose id, as lower-case text, equals `folder_id` byte for byte; else
// "Workspace Folder '{}' was not found".
Result<folder_store::StructuredRootSummary> find_capture_destination(const folder_store::FolderStore& store,
                                                                     std::string_view folder_id);

// "text", "select", "multiSelect", ...; relation, rollup and formula are not writable.
std::string_view capture_property_type_name(workspace::PropertyType type);
bool capture_property_writable(workspace::PropertyType type);

// One wire per option, in option order: its id and its label.
std::vector<OptionWire> capture_option_wires(const std::vector<workspace::PropertyOption>& options);

std::vector<PropertyWire> build_capture_destination_properties(const std::vector<workspace::PropertyDef>& properties);

// The destination of a listed root; a schema that cannot be read gives no properties.
// Fails only with "Workspace access is unavailable until Ready".
Result<DestinationWire> build_capture_destination(const folder_store::FolderStore& store,
                                                  const folder_store::StructuredRootSummary& root);

Result<DestinationWire> get_capture_destination(const folder_store::FolderStore& store, std::string_view folder_id);

// Every listed root that can be built, in listing order.
Result<std::vector<DestinationWire>> list_capture_destinations(const folder_store::FolderStore& store);

}  // namespace quorex::capture_host
