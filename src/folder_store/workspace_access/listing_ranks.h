#pragma once

// A folder's listing placed by one Workspace property's stored values, as the interface's sort
// compares them, so its first screen can be drawn in that order before the values arrive.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "folder_store/workspace_access/workspace_runtime.h"
#include "workspace/model/property.h"
#include "workspace/model/view.h"

namespace quorex::folder_store {

// The ascending sort key of one value of `property` (none: a missing value), as the interface
// compares it: numbers, dates, checkboxes and option counts by their number (a missing one as 0),
// a Select or Status by its option's place (a missing one after every option). None when the property is not ordered here: text and link kinds
// (compared by the interface's collation), formulas, rollups, relations, built-in global
// properties, and a Select or Status value naming no option of the property.
std::optional<double> listing_sort_key(const workspace::PropertyDef& property,
                                       const std::optional<workspace::PropertyValue>& value);

// One property's stored sort keys by member path, and the key of a path that is no member.
struct StoredSortKeys {
  // Paths looked up by their text in place.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // The Workspace Folder's root as members' paths begin with it, separator included.
  std::string root;
  // By path under `root`.
  boost::unordered_flat_map<std::string, double, TextHash, std::equal_to<>> by_relative_path;
  double missing = 0;

  // The key of the member at `path` (a path under `root`, as the listing gives it); none when it is no member.
  std::optional<double> key_of(std::string_view path) const;
};

// The Workspace Folder's stored keys of `property_id`, read in one transaction, apart from any
// listing (on the read-only second connection while its own is held, where the bundle allows). None when the property is not ordered here or unknown.
Result<std::optional<StoredSortKeys>> read_stored_sort_keys(WorkspaceAccess& access, const std::string& workspace_path,
                                                            const std::string& property_id);

// The Workspace Folder's saved views as its bundle's presentation document holds them, read apart
// from the profile's store (and its checks of the bundle) with no connection held; none when that
// document does not read as valid.
Result<std::optional<std::vector<workspace::SavedWorkspaceView>>> read_bundle_saved_views(
    WorkspaceAccess& access, const std::string& workspace_path);

// The property the view a pane restores is led by: the saved view `choice` names when listed,
// else the first; none when there is no view or it sorts by nothing.
std::optional<std::string> restored_view_lead(const std::vector<workspace::SavedWorkspaceView>& views,
                                              const std::string& choice);

// The stored keys of the property the view a pane restores (`restored_view_lead` of `choice`) is
// led by, with that property. None when that view is led by no property ordered here.
struct LeadSortKeys {
  std::string property;
  StoredSortKeys keys;
};
Result<std::optional<LeadSortKeys>> read_restored_view_sort_keys(WorkspaceAccess& access,
                                                                 const std::string& workspace_path,
                                                                 const std::string& choice);

// Each path's place in ascending order of `keys` (0 first; equal keys share a place, the
// interface's tie rule orders them); a path that is no member reads as a missing value.
std::vector<std::uint32_t> rank_paths(const StoredSortKeys& keys, std::span<const std::string_view> paths);

}  // namespace quorex::folder_store
