/*
 * Defines the records that pass between callers and the Layout tables, and describes their JSON
 * form. LayoutCommit bundles the changes that commit_layout applies together, while
 * WorkEnvironmentCatalogRecord is what listing returns and what is encoded as the reply. Each
 * json_description overload pairs camelCase keys with the members of one type, so a new member
 * stays out of the JSON until it is added there too.
 */
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace quorex::app_store {

// One stored Layout: its identity and the center snapshot it restores. The two JSON texts
// are stored as they came and never parsed.
struct LayoutRecord {
  std::string id;
  std::string name;
  std::optional<std::string> icon;
  std::optional<std::string> color_json;
  // Unix time in milliseconds; the catalog is listed by this value, then by id.
  std::int64_t created_at_unix_ms = 0;
  std::int64_t updated_at_unix_ms = 0;
  std::string snapshot_json;
  friend bool operator==(const LayoutRecord&, const LayoutRecord&) = default;
};

// The last snapshot of the Layout being left.
struct LayoutOutgoingCapture {
  std::string id;
  std::string snapshot_json;
  std::int64_t updated_at_unix_ms = 0;
  friend bool operator==(const LayoutOutgoingCapture&, const LayoutOutgoingCapture&) = default;
};

// One change of the catalog; every part is optional.
struct LayoutCommit {
  // Inserts the record or overwrites the whole row with its id.
  std::optional<LayoutRecord> upsert;
  // Changes only the snapshot and the update time of a Layout that must already be stored.
  std::optional<LayoutOutgoingCapture> outgoing;
  // None keeps the present active Layout.
  std::optional<std::string> active_layout_id;
  // Must name a stored Layout other than the one active before this commit.
  std::optional<std::string> delete_id;
  friend bool operator==(const LayoutCommit&, const LayoutCommit&) = default;
};

// A catalog entry: a Layout without its snapshot.
struct LayoutIdentityRecord {
  std::string id;
  std::string name;
  std::optional<std::string> icon;
  std::optional<std::string> color_json;
  std::int64_t created_at_unix_ms = 0;
  std::int64_t updated_at_unix_ms = 0;
  friend bool operator==(const LayoutIdentityRecord&, const LayoutIdentityRecord&) = default;
};

// active_layout_id is none when no active Layout is stored; `layouts` may be empty.
struct WorkEnvironmentCatalogRecord {
  std::optional<std::string> active_layout_id;
  std::vector<LayoutIdentityRecord> layouts;
  friend bool operator==(const WorkEnvironmentCatalogRecord&, const WorkEnvironmentCatalogRecord&) = default;
};

// same_as limits each overload to exactly its own type, so no conversion can select the wrong
// description. colorJson and snapshotJson are members of type string: their JSON travels as quoted
// text, not as nested objects.
template <std::same_as<LayoutRecord> T>
auto json_description(json::Tag<T>) {
  return json::record<T>(
      "LayoutRecord", json::required("id", &T::id), json::required("name", &T::name), json::optional("icon", &T::icon),
      json::optional("colorJson", &T::color_json), json::required("createdAtUnixMs", &T::created_at_unix_ms),
      json::required("updatedAtUnixMs", &T::updated_at_unix_ms), json::required("snapshotJson", &T::snapshot_json));
}

template <std::same_as<LayoutOutgoingCapture> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("LayoutOutgoingCapture", json::required("id", &T::id),
                         json::required("snapshotJson", &T::snapshot_json),
                         json::required("updatedAtUnixMs", &T::updated_at_unix_ms));
}

// The nested upsert and outgoing values have their own descriptions above. The key order here does
// not set the order of application, which apply_commit fixes.
template <std::same_as<LayoutCommit> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("LayoutCommit", json::optional("upsert", &T::upsert), json::optional("outgoing", &T::outgoing),
                         json::optional("activeLayoutId", &T::active_layout_id),
                         json::optional("deleteId", &T::delete_id));
}

// Has the keys of LayoutRecord except snapshotJson.
template <std::same_as<LayoutIdentityRecord> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("LayoutIdentityRecord", json::required("id", &T::id), json::required("name", &T::name),
                         json::optional("icon", &T::icon), json::optional("colorJson", &T::color_json),
                         json::required("createdAtUnixMs", &T::created_at_unix_ms),
                         json::required("updatedAtUnixMs", &T::updated_at_unix_ms));
}

template <std::same_as<WorkEnvironmentCatalogRecord> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("WorkEnvironmentCatalogRecord", json::optional("activeLayoutId", &T::active_layout_id),
                         json::required("layouts", &T::layouts));
}

}  // namespace quorex::app_store
