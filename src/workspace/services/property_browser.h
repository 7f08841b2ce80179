#pragma once

// The cross-workspace projection of the global Tags, Rating and Calendar values: every active
// member that carries one, the tag options of the profile, and the labels for filter chips.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "json/writer.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

// The root joined with a member's relative path by "/", separators trimmed on both sides.
std::string join_workspace_path(std::string_view root, std::string_view relative);

struct PropertyBrowserCalendar {
  std::int64_t start = 0;
  std::optional<std::int64_t> end;
  bool include_time = false;
};

struct PropertyBrowserFile {
  std::string path;
  std::string workspace_id;
  std::string file_id;
  std::string root;
  std::string display_name;
  bool is_dir = false;
  bool available = false;
  std::vector<std::string> tags;
  std::optional<std::int64_t> rating;
  std::optional<PropertyBrowserCalendar> calendar;
};

// One active global tag: its label, colour and icon.
struct PropertyBrowserOption {
  std::string value;
  std::optional<OptionColor> color;
  std::optional<std::string> icon;
};

struct PropertyBrowserProjection {
  std::vector<PropertyBrowserFile> files;
  std::unordered_map<std::string, std::vector<std::string>> tagsByPath;  // written in no set order
  std::vector<PropertyBrowserOption> options;
  std::vector<std::string> optionLabels;
};

// Appends the projection: `files`, `tagsByPath`, `options` (a `color` only when there is one,
// `icon` or null), `optionLabels`.
void write_property_browser_projection(json::Writer& w, const PropertyBrowserProjection& projection);

// The snapshot. A workspace whose bundle cannot be read is left out and logged,
// so one unreachable root does not empty the others; a root missing on disk whose bundle is
// readable keeps its files, marked unavailable.
Result<PropertyBrowserProjection> build_property_browser_projection(const folder_store::FolderStore& store);

}  // namespace quorex::workspace
