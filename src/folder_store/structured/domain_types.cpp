/*
 * Maps the domain enums to the texts, ids and property kinds used for them in storage and display.
 * Array lookups are indexed by the enumerator's value without a range check, so each array must
 * keep the order of its enum and grow with it.
 */
#include "folder_store/structured/domain_types.h"

#include <array>

namespace quorex::folder_store::structured {

std::string_view member_kind_name(MemberKind kind) { return kind == MemberKind::File ? "file" : "directory"; }

std::string_view member_lifecycle_name(MemberLifecycle lifecycle) {
  // These texts are written to the members table, and the member queries match 'active' literally,
  // so changing one would cut off rows already stored.
  constexpr std::array<std::string_view, 4> kNames = {"active", "missing", "departed", "deleted"};
  return kNames[static_cast<std::size_t>(lifecycle)];
}

std::string_view global_slot_name(GlobalSlot slot) {
  constexpr std::array<std::string_view, 3> kNames = {"tags", "rating", "calendar"};
  return kNames[static_cast<std::size_t>(slot)];
}

Uuid global_slot_property_id(GlobalSlot slot) {
  // 71756f72-6578-4a01-8a01-00000000000N ("quorex" in its first bytes).
  std::array<std::uint8_t, 16> bytes = {0x71, 0x75, 0x6f, 0x72, 0x65, 0x78, 0x4a, 0x01,
                                        0x8a, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Tags, Rating and Calendar have the values 0, 1 and 2, so the ids end in 01, 02 and 03.
  // Reordering the enum would give the slots other ids than the stored markers carry.
  bytes[15] = static_cast<std::uint8_t>(static_cast<int>(slot) + 1);
  return Uuid(bytes);
}

std::string_view global_slot_display_name(GlobalSlot slot) {
  constexpr std::array<std::string_view, 3> kNames = {"Tags", "Rating", "Calendar"};
  return kNames[static_cast<std::size_t>(slot)];
}

PropertyType global_slot_property_type(GlobalSlot slot) {
  constexpr std::array<PropertyType, 3> kTypes = {PropertyType::Tags, PropertyType::Rating, PropertyType::Calendar};
  return kTypes[static_cast<std::size_t>(slot)];
}

}  // namespace quorex::folder_store::structured
