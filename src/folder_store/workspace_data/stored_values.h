#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "folder_store/profile_store_error.h"
#include "folder_store/structured/catalog_readers.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

// Fills the fields of `value` that the stored row's kind names: "text", "integer" (as a
// floating-point number), "real", "boolean", "unix-ms" and "unix-ms-range". An unknown kind
// sets nothing.
void apply_scalar_row(const folder_store::structured::StructuredScalarRow& row, PropertyValue& value);

// An option row as a `PropertyOption`; a presentation that does not read gives no icon and no
// colour, and the display order is capped at the largest signed 32-bit value.
PropertyOption option_row_to_property_option(const folder_store::structured::StructuredPropertyOption& row);

// A relation row's target: its stored snapshot with `fileId` and `targetWorkspaceId` from the
// row's key columns. The snapshot comes from whatever wrote the bundle, so its `filePath` is
// kept only when it lies lexically inside its `workspacePath`; otherwise it is emptied.
// Failure: "Invalid relation display snapshot: <error>".
Result<RelationTarget> parse_relation_display_snapshot(const folder_store::structured::StructuredRelation& row);

// True when `path` names something strictly inside the absolute folder `root`, compared
// component by component after lexical normalisation; a ".." in the root, or one left over
// in the path, refuses.
bool lies_inside(std::string_view root, std::string_view path);

// One row per target, in order, its display snapshot the whole target as compact JSON.
// Failures, checked in this order per target: "Relation target has no target Workspace ID",
// "Invalid target Workspace ID <id>: <reason>", "Invalid relation target member ID <id>: <reason>".
Result<std::vector<folder_store::structured::StructuredRelationLink>> relation_target_rows(
    const std::vector<RelationTarget>& targets);

// One cell's value from its scalar row, its option ids in the given order and its relation
// rows in row order. Fails only when a relation snapshot does not read.
Result<PropertyValue> build_property_value(
    const std::optional<folder_store::structured::StructuredScalarRow>& scalar, const std::vector<Uuid>& option_ids,
    const std::vector<folder_store::structured::StructuredRelation>& relations);

}  // namespace quorex::workspace
