#pragma once

// The cross-workspace projection of the global Tags, Rating and Calendar values: every active
// member that carries one, the tag options of the profile, and the labels for filter chips.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "json/json.h"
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

// A reply shape of the projection, asked by the Property Browser: "groups" (each tag label and each
// rating with the count of its files, and the tag options), "members" (one group's files, named by
// `tag` or `rating`, in the panel's order from `offset`, at most `limit`; `locale` names the order of
// names) or "calendar" (the files with a calendar value). Without a request the whole projection.
struct PropertyBrowserRequest {
  std::string shape;
  std::optional<std::string> tag;
  std::optional<std::int64_t> rating;
  std::optional<json::Usize> offset;
  std::optional<json::Usize> limit;
  std::optional<std::string> locale;
};

template <std::same_as<PropertyBrowserRequest> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("PropertyBrowserRequest", json::required("shape", &R::shape), json::optional("tag", &R::tag),
                         json::optional("rating", &R::rating), json::optional("offset", &R::offset),
                         json::optional("limit", &R::limit), json::optional("locale", &R::locale));
}

// The reply `request` asks for, made from the projection; an unknown shape or a members request
// naming no group fails with its message.
Result<std::string> property_browser_reply(PropertyBrowserProjection projection,
                                           const std::optional<PropertyBrowserRequest>& request);

// Appends the projection: `files`, `tagsByPath`, `options` (a `color` only when there is one,
// `icon` or null), `optionLabels`.
void write_property_browser_projection(json::Writer& w, const PropertyBrowserProjection& projection);

// The snapshot. A workspace whose bundle cannot be read is left out and logged,
// so one unreachable root does not empty the others; a root missing on disk whose bundle is
// readable keeps its files, marked unavailable. `ordered` false leaves the files in no set order and
// `tagsByPath` empty, for a reply that orders what it writes itself (`groups`, `members`).
Result<PropertyBrowserProjection> build_property_browser_projection(const folder_store::FolderStore& store,
                                                                    bool ordered = true);

// The "groups" reply counted in each workspace's own tables, without reading its files.
Result<std::string> property_browser_groups_reply(const folder_store::FolderStore& store);

// Whether the reply `request` asks for needs the files in path order and `tagsByPath`.
bool property_browser_reply_needs_order(const std::optional<PropertyBrowserRequest>& request);

}  // namespace quorex::workspace
