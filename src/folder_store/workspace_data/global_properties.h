#pragma once

// The built-in global properties Tags, Rating and Calendar: their definitions, the profile's
// global tags as the options of Tags, tag resolution by label, and one member's slot value.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/global_tags.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_types.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

using folder_store::structured::GlobalSlot;

// "tags", "rating" and "calendar" (exact bytes) give the slots' fixed ids; any other text must
// be a UUID. Failure: "Invalid property ID <text>: <reason>".
Result<Uuid> parse_property_id(std::string_view text);

// The slot a property id text names, when it is one of the three slot words.
std::optional<GlobalSlot> global_slot_of_property_id(std::string_view text);

// One active global tag as an option of Tags, at `sort_order` in the listing.
PropertyOption global_tag_option(const folder_store::GlobalTagRecord& tag, std::int32_t sort_order);

// Tags, Rating and Calendar in that order; Tags always has a config holding `tag_options`.
std::vector<PropertyDef> builtin_global_property_defs(std::vector<PropertyOption> tag_options);

// The built-in definitions with the profile's active tags as the options of Tags.
Result<std::vector<PropertyDef>> build_global_tag_options(const folder_store::FolderStore& store);

// The id of the active global tag whose label equals `label` after ASCII case folding, or of a
// new tag with that label. Lookup and creation run under one hold of the Folder Store lock, so
// two resolutions of one new label create one tag.
Result<Uuid> resolve_global_tag_by_label(const folder_store::FolderStore& store, std::string_view label);

// The member's tag ids as text, in row order.
std::vector<std::string> member_global_tag_ids(const std::vector<folder_store::structured::GlobalTagAssignment>& rows,
                                               const Uuid& member_id);

// One member's value of one slot, or none when it has no row (no tags).
Result<std::optional<PropertyValue>> load_global_scalar_values(sqlite::Database& db, const Uuid& member_id,
                                                               GlobalSlot slot);

// Every member's value of one slot, from one listing of the slot rows.
Result<std::unordered_map<Uuid, PropertyValue>> load_global_slot_values(sqlite::Database& db, GlobalSlot slot);

// The domain mutation that sets or clears one member's slot value; nothing is written.
Result<folder_store::structured::StructuredDomainMutation> global_slot_mutation(
    const folder_store::FolderStore& store, const Uuid& member_id, GlobalSlot slot, const PropertyValue& value,
    bool clear);

// The same mutation, committed on the workspace connection.
Status write_global_slot_value(const folder_store::FolderStore& store, sqlite::Database& db, const Uuid& member_id,
                               GlobalSlot slot, const PropertyValue& value, bool clear);

// The stored scalar for a rating or calendar value, or none when the value holds no scalar field.
// Failures: "scalar number must be finite", "scalar date range ends before it starts".
Result<std::optional<folder_store::structured::StructuredScalarValue>> global_scalar_of(const PropertyValue& value);

// The stored forms shared by slot and cell writes: a finite number is an integer when it is
// whole (saturating at the 64-bit ends), else a real; a date of a value whose `valueDate` is
// set, refused with "scalar date range ends before it starts" when it ends before it starts.
folder_store::structured::StructuredScalarValue stored_number_scalar(double finite_number);
Result<folder_store::structured::StructuredScalarValue> stored_date_scalar(const PropertyValue& value);

}  // namespace quorex::workspace
