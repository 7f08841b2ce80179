#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/structured/domain_types.h"
#include "folder_store/structured/structured_error.h"
#include "workspace/model/property_type.h"

namespace quorex::folder_store::structured {

using PropertyKind = PropertyType;

struct StructuredMember {
  Uuid member_id{};
  std::string relative_path{};
  std::string basename{};
  MemberKind member_kind = MemberKind::File;
  MemberLifecycle lifecycle = MemberLifecycle::Active;
  std::int64_t entity_revision = 0;
  std::int64_t catalog_revision = 0;
  std::optional<std::int64_t> observed_size{};
  std::optional<std::int64_t> observed_mtime_unix_ms{};
  std::optional<std::int64_t> observed_ctime_unix_ms{};
  std::optional<std::string> platform_identity{};
  std::optional<std::string> content_fingerprint{};
  std::int64_t created_at_unix_ms = 0;
  std::int64_t updated_at_unix_ms = 0;
};

struct StructuredProperty {
  Uuid property_id{};
  std::string name{};
  std::string display_name{};
  PropertyKind property_kind = PropertyKind::Text;
  std::optional<std::string> definition_json{};
  std::optional<std::string> icon{};
  std::int64_t display_order = 0;
  std::int64_t definition_revision = 0;
};

struct StructuredPropertyOption {
  Uuid option_id{};
  Uuid property_id{};
  std::string label{};
  std::optional<std::string> presentation_json{};
  std::int64_t display_order = 0;
  std::int64_t option_revision = 0;
};

struct StructuredRelation {
  Uuid source_member_id{};
  Uuid source_property_id{};
  Uuid target_folder_id{};
  Uuid target_member_id{};
  std::string display_snapshot_json{};
  std::optional<Uuid> pair_id{};
  std::optional<Uuid> pair_operation_id{};
  std::int64_t entity_revision = 0;
};

// The value columns of a member_scalar_values row, as stored.
struct StructuredScalarRow {
  std::string value_kind{};
  std::optional<std::string> text_value{};
  std::optional<std::int64_t> integer_value{};
  std::optional<double> real_value{};
  std::optional<bool> boolean_value{};
  std::optional<std::int64_t> unix_ms_value{};
  std::optional<std::int64_t> unix_ms_end_value{};
  std::optional<bool> include_time{};
  std::int64_t value_revision = 0;
};

// One member's local cell: its scalar row, if any, and its options in text order.
struct StructuredCell {
  std::optional<StructuredScalarRow> scalar{};
  std::vector<Uuid> option_ids{};
};

struct StructuredGlobalScalar {
  Uuid member_id{};
  GlobalSlot global_slot = GlobalSlot::Tags;
  StructuredScalarRow value{};
};

struct StructuredLocalScalar {
  Uuid member_id{};
  Uuid property_id{};
  StructuredScalarRow value{};
};

struct StructuredLocalOption {
  Uuid member_id{};
  Uuid property_id{};
  Uuid option_id{};
};

struct GlobalTagAssignment {
  Uuid member_id{};
  Uuid tag_id{};
};

// Parsers of the stored enumerations; exact and case-sensitive.
StructuredResult<MemberKind> parse_member_kind(std::string_view text);
StructuredResult<MemberLifecycle> parse_member_lifecycle(std::string_view text);
StructuredResult<GlobalSlot> parse_global_slot(std::string_view text);
StructuredResult<PropertyKind> parse_property_kind(std::string_view text);
std::string_view property_kind_name(PropertyKind kind);

// Readers: one query each, rows in a fixed order (SQLite's binary text order); a stored value
// that does not decode fails the whole read.
StructuredResult<std::optional<StructuredMember>> read_member_by_id(sqlite::Database& db, const Uuid& member_id);
// Only the active member at the path.
StructuredResult<std::optional<StructuredMember>> read_member_by_path(sqlite::Database& db,
                                                                      std::string_view relative_path);
StructuredResult<std::vector<StructuredMember>> list_structured_folder_members(sqlite::Database& db);
// The missing member last updated among those that recorded `platform_identity`.
StructuredResult<std::optional<StructuredMember>> read_missing_member_by_identity(sqlite::Database& db,
                                                                                  std::string_view platform_identity);
// The active members that recorded `platform_identity` (several for a file with several names).
StructuredResult<std::vector<StructuredMember>> list_active_members_by_identity(sqlite::Database& db,
                                                                                std::string_view platform_identity);
struct StructuredMemberPath {
  Uuid member_id;
  std::string relative_path;
};
// The active members' ids and paths only, in member id order.
StructuredResult<std::vector<StructuredMemberPath>> list_active_member_paths(sqlite::Database& db);
// The members whose path is `relative_path` or lies below it, in the listing's order.
StructuredResult<std::vector<StructuredMember>> list_structured_folder_members_at_or_under(
    sqlite::Database& db, const std::string& relative_path);
StructuredResult<StructuredCell> read_structured_cell(sqlite::Database& db, const Uuid& member_id,
                                                      const Uuid& property_id);
StructuredResult<std::vector<StructuredProperty>> list_structured_properties(sqlite::Database& db);
StructuredResult<std::vector<StructuredPropertyOption>> list_property_options(sqlite::Database& db,
                                                                              const Uuid& property_id);
StructuredResult<std::vector<StructuredRelation>> list_structured_relations(sqlite::Database& db,
                                                                            const Uuid& source_member_id,
                                                                            const Uuid& source_property_id);
// Every member's rows of the bundle's own properties, ordered by member, property (and option
// or target), for reads that answer every cell at once.
StructuredResult<std::vector<StructuredLocalScalar>> list_local_scalar_values(sqlite::Database& db);
StructuredResult<std::vector<StructuredLocalOption>> list_local_option_values(sqlite::Database& db);
StructuredResult<std::vector<StructuredRelation>> list_all_structured_relations(sqlite::Database& db);
// A relation row's keys and snapshot as the listing statement holds them: the snapshot text is
// valid until the next row.
struct StructuredRelationKeys {
  Uuid source_member_id{};
  Uuid source_property_id{};
  Uuid target_folder_id{};
  Uuid target_member_id{};
  std::string_view display_snapshot_json{};
};
// Hands every relation row to `each` in table (rowid, so written) order, for a read of every cell that keeps only
// what it writes; a decoding failure is list_all_structured_relations's.
StructuredResult<void> each_structured_relation_keys(
    sqlite::Database& db, const std::function<StructuredResult<void>(const StructuredRelationKeys&)>& each);
// Ordered by label, then tag id.
StructuredResult<std::vector<StructuredTagCapsule>> list_global_tag_capsules(sqlite::Database& db);
StructuredResult<std::vector<StructuredGlobalScalar>> list_global_scalar_values(sqlite::Database& db);
StructuredResult<std::vector<GlobalTagAssignment>> list_global_tag_assignments(sqlite::Database& db);
// The same rows of one member only.
StructuredResult<std::vector<StructuredGlobalScalar>> list_member_global_scalar_values(sqlite::Database& db,
                                                                                      const Uuid& member_id);
StructuredResult<std::vector<GlobalTagAssignment>> list_member_global_tag_assignments(sqlite::Database& db,
                                                                                     const Uuid& member_id);

}  // namespace quorex::folder_store::structured
