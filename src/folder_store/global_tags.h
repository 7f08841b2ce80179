#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/structured/domain_types.h"
#include "workspace/model/registry.h"

namespace quorex::folder_store {

// One row of the profile's global_tags.
struct GlobalTagRecord {
  Uuid tag_id{};
  std::string label{};
  std::optional<std::string> icon{};
  std::optional<std::string> color_json{};  // kept as text, never parsed here
  std::uint64_t definition_revision = 0;
  Uuid origin_profile_id{};
  std::string lifecycle{};  // "active" or "retired"
  std::uint64_t created_at_unix_ms = 0;
  std::uint64_t updated_at_unix_ms = 0;
  friend bool operator==(const GlobalTagRecord&, const GlobalTagRecord&) = default;
};

struct GlobalTagUpsert {
  Uuid tag_id{};
  std::string label{};
  std::optional<std::string> icon{};
  std::optional<std::string> color_json{};
  std::uint64_t definition_revision = 1;
  Uuid origin_profile_id{};
};

// A bundle's copy of a global tag its members use.
using GlobalTagCapsule = structured::StructuredTagCapsule;

struct CapsuleResolution {
  std::vector<Uuid> created{};  // in capsule order
  std::vector<workspace::TagCapsuleConflict> conflicts{};  // never filled
};

// Maps one row of the nine global_tags columns in table order.
sqlite::Result<GlobalTagRecord> read_global_tag_row(const sqlite::Statement& row);

// Active tags, or all with include_retired, by label in binary order, then tag id.
ProfileResult<std::vector<GlobalTagRecord>> query_global_tags(sqlite::Database& db, bool include_retired);

// Creates the tag, or changes it and makes it active again; answers the stored row.
ProfileResult<GlobalTagRecord> upsert_global_tag_row(sqlite::Database& db, const GlobalTagUpsert& upsert,
                                                     std::uint64_t now_ms);

// Only an active tag can be retired.
ProfileResult<void> retire_global_tag_row(sqlite::Database& db, const Uuid& tag_id, std::uint64_t now_ms);

// Creates, with definition revision 1, each capsule's tag the profile lacks in any lifecycle;
// a tag the profile has is left as it is.
ProfileResult<CapsuleResolution> resolve_tag_capsules(sqlite::Database& db,
                                                      const std::vector<GlobalTagCapsule>& capsules,
                                                      std::uint64_t now_ms);

// The same operations under the Folder Store lock.
ProfileResult<std::vector<GlobalTagRecord>> list_global_tags(const FolderStore& store, bool include_retired);
ProfileResult<GlobalTagRecord> upsert_global_tag(const FolderStore& store, const GlobalTagUpsert& upsert,
                                                 std::uint64_t now_ms);
ProfileResult<void> retire_global_tag(const FolderStore& store, const Uuid& tag_id, std::uint64_t now_ms);

// The interface's JSON form of a tag.
Result<std::string> serialize_global_tag(const GlobalTagRecord& tag);

}  // namespace quorex::folder_store
