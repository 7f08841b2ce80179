#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/uuid.h"
#include "folder_store/structured/domain_types.h"

namespace quorex::folder_store::structured {

// The result of one domain commit: what it touched and the bundle's revision after it.
struct StructuredChangeSet {
  std::string affected_json{};
  Uuid folder_id{};
  Uuid store_generation{};
  std::uint64_t commit_revision = 0;
  std::uint32_t format_version = 1;
  std::optional<Uuid> operation_id{};
  std::optional<Uuid> member_id{};
};

// The affected_json text of one change entry: a one-element array, compact, keys in byte order.
std::string affected_cell_json(const Uuid& member_id, const Uuid& property_id);
std::string affected_member_json(const Uuid& member_id, std::string_view slice);  // "catalog" or "note"
std::string affected_properties_json(const std::vector<Uuid>& property_ids);
std::string affected_relation_json(const Uuid& member_id, const Uuid& property_id);
std::string affected_global_slot_json(const Uuid& member_id, GlobalSlot slot);
// The legacy global property conversion: the converted property ids, in conversion order.
std::string affected_legacy_conversion_json(const std::vector<Uuid>& property_ids);

}  // namespace quorex::folder_store::structured
