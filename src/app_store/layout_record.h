#pragma once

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
  std::optional<LayoutRecord> upsert;
  std::optional<LayoutOutgoingCapture> outgoing;
  std::optional<std::string> active_layout_id;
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

struct WorkEnvironmentCatalogRecord {
  std::optional<std::string> active_layout_id;
  std::vector<LayoutIdentityRecord> layouts;
  friend bool operator==(const WorkEnvironmentCatalogRecord&, const WorkEnvironmentCatalogRecord&) = default;
};

inline auto json_description(json::Tag<LayoutRecord>) {
  return json::record<LayoutRecord>(
      "LayoutRecord", json::required("id", &LayoutRecord::id), json::required("name", &LayoutRecord::name),
      json::optional("icon", &LayoutRecord::icon), json::optional("colorJson", &LayoutRecord::color_json),
      json::required("createdAtUnixMs", &LayoutRecord::created_at_unix_ms),
      json::required("updatedAtUnixMs", &LayoutRecord::updated_at_unix_ms),
      json::required("snapshotJson", &LayoutRecord::snapshot_json));
}

inline auto json_description(json::Tag<LayoutOutgoingCapture>) {
  return json::record<LayoutOutgoingCapture>(
      "LayoutOutgoingCapture", json::required("id", &LayoutOutgoingCapture::id),
      json::required("snapshotJson", &LayoutOutgoingCapture::snapshot_json),
      json::required("updatedAtUnixMs", &LayoutOutgoingCapture::updated_at_unix_ms));
}

inline auto json_description(json::Tag<LayoutCommit>) {
  return json::record<LayoutCommit>("LayoutCommit", json::optional("upsert", &LayoutCommit::upsert),
                                    json::optional("outgoing", &LayoutCommit::outgoing),
                                    json::optional("activeLayoutId", &LayoutCommit::active_layout_id),
                                    json::optional("deleteId", &LayoutCommit::delete_id));
}

inline auto json_description(json::Tag<LayoutIdentityRecord>) {
  return json::record<LayoutIdentityRecord>(
      "LayoutIdentityRecord", json::required("id", &LayoutIdentityRecord::id),
      json::required("name", &LayoutIdentityRecord::name), json::optional("icon", &LayoutIdentityRecord::icon),
      json::optional("colorJson", &LayoutIdentityRecord::color_json),
      json::required("createdAtUnixMs", &LayoutIdentityRecord::created_at_unix_ms),
      json::required("updatedAtUnixMs", &LayoutIdentityRecord::updated_at_unix_ms));
}

inline auto json_description(json::Tag<WorkEnvironmentCatalogRecord>) {
  return json::record<WorkEnvironmentCatalogRecord>(
      "WorkEnvironmentCatalogRecord", json::optional("activeLayoutId", &WorkEnvironmentCatalogRecord::active_layout_id),
      json::required("layouts", &WorkEnvironmentCatalogRecord::layouts));
}

}  // namespace quorex::app_store
