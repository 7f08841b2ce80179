#pragma once

// A folder's listing placed by one Workspace property's stored values, as the interface's sort
// compares them, so its first screen can be drawn in that order before the values arrive.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/property.h"

namespace quorex::folder_store {

// The ascending sort key of one value of `property` (none: a missing value), as the interface
// compares it: numbers, dates, checkboxes and option counts by their number (a missing one as 0),
// a Select or Status by its option's place (a missing one after every option). None when the property is not ordered here: text and link kinds
// (compared by the interface's collation), formulas, rollups, relations, built-in global
// properties, and a Select or Status value naming no option of the property.
std::optional<double> listing_sort_key(const workspace::PropertyDef& property,
                                       const std::optional<workspace::PropertyValue>& value);

// Each path's place in ascending order of the Workspace Folder's stored values of `property_id`
// (0 first; equal values share a place, the interface's tie rule orders them); a path that is
// no member reads as a missing value. None when the property is not ordered here or unknown.
Result<std::optional<std::vector<std::uint32_t>>> rank_paths_by_property(WorkspaceAccess& access,
                                                                         const std::string& workspace_path,
                                                                         const std::string& property_id,
                                                                         const std::vector<std::string>& paths);

}  // namespace quorex::folder_store
