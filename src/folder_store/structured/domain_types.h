#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/uuid.h"
#include "workspace/model/property_type.h"

namespace quorex::folder_store {

// The stores name the vocabulary's property kinds as their own.
using workspace::PropertyType;
using workspace::property_type_from_name;
using workspace::property_type_name;

}  // namespace quorex::folder_store

namespace quorex::folder_store::structured {

enum class MemberKind { File, Directory };
enum class MemberLifecycle { Active, Missing, Departed, Deleted };
enum class GlobalSlot { Tags, Rating, Calendar };

std::string_view member_kind_name(MemberKind kind);
std::string_view member_lifecycle_name(MemberLifecycle lifecycle);
std::string_view global_slot_name(GlobalSlot slot);  // "tags", "rating", "calendar"

// Each global slot's fixed property id, display name and property kind.
Uuid global_slot_property_id(GlobalSlot slot);
std::string_view global_slot_display_name(GlobalSlot slot);  // "Tags", "Rating", "Calendar"
PropertyType global_slot_property_type(GlobalSlot slot);

// The typed value of one cell.
struct StructuredDate {
  std::int64_t start_unix_ms = 0;
  std::optional<std::int64_t> end_unix_ms{};
  bool include_time = false;
};
using StructuredScalarValue = std::variant<std::string, std::int64_t, double, bool, StructuredDate>;

struct StructuredNewOption {
  Uuid option_id{};
  std::string label{};
  std::optional<std::string> presentation_json{};
};

struct StructuredRelationLink {
  Uuid target_folder_id{};
  Uuid target_member_id{};
  std::string display_snapshot_json{};
  std::optional<Uuid> pair_id{};
  std::optional<Uuid> pair_operation_id{};
};

struct StructuredTagCapsule {
  Uuid tag_id{};
  Uuid origin_profile_id{};
  std::uint64_t definition_revision = 0;
  std::string label{};
  std::optional<std::string> icon{};
  std::optional<std::string> color_json{};
};

// The kinds of one change to a bundle's catalogue.
namespace mutation {

struct CreateProperty {
  Uuid property_id{};
  std::string name{};
  std::string display_name{};
  PropertyType kind = PropertyType::Text;
  std::optional<std::string> definition_json{};
  std::optional<std::string> icon{};
  std::vector<StructuredNewOption> options{};
};

struct EnableGlobalPropertySlot {
  GlobalSlot slot = GlobalSlot::Tags;
};

struct UpdateProperty {
  Uuid property_id{};
  std::optional<std::string> display_name{};            // none: keep
  std::optional<std::optional<std::string>> icon{};     // none: keep; a change to none clears it
  std::optional<std::string> definition_json{};         // none: keep
};

struct DeleteProperty {
  Uuid property_id{};
};

struct ReorderProperties {
  std::vector<Uuid> property_ids{};
};

struct AddPropertyOption {
  Uuid property_id{};
  Uuid option_id{};
  std::string label{};
  std::optional<std::string> presentation_json{};
};

struct UpdatePropertyOption {
  Uuid option_id{};
  std::string label{};
  std::optional<std::string> presentation_json{};
};

struct DeletePropertyOption {
  Uuid option_id{};
};

struct ReorderPropertyOptions {
  Uuid property_id{};
  std::vector<Uuid> option_ids{};
};

struct EnsureMember {
  std::optional<Uuid> member_id{};
  std::string relative_path{};
  std::string basename{};
  MemberKind member_kind = MemberKind::File;
  std::optional<std::uint64_t> observed_size{};
  std::optional<std::uint64_t> observed_mtime_unix_ms{};
  std::optional<std::string> platform_identity{};
  std::optional<std::string> content_fingerprint{};
  // A move names the member it moves: another active member already holding the path for the
  // same file (a watcher that saw the new name first) is marked missing instead of refusing.
  bool displace_same_file_holder = false;
};

struct SetMemberLifecycle {
  Uuid member_id{};
  MemberLifecycle lifecycle = MemberLifecycle::Active;
};

struct SetCell {
  Uuid member_id{};
  Uuid property_id{};
  std::optional<StructuredScalarValue> value{};
  std::vector<Uuid> option_ids{};
  bool clear = false;
};

struct SetRelations {
  Uuid member_id{};
  Uuid property_id{};
  std::vector<StructuredRelationLink> links{};
};

struct WriteMemberNote {
  Uuid member_id{};
  std::optional<std::string> content{};
};

struct SetGlobalScalar {
  Uuid member_id{};
  GlobalSlot slot = GlobalSlot::Rating;
  std::optional<StructuredScalarValue> value{};
  bool clear = false;
};

struct SetGlobalTags {
  Uuid member_id{};
  std::vector<Uuid> tag_ids{};
  std::vector<StructuredTagCapsule> capsules{};
};

}  // namespace mutation

// The 16 kinds, in their fixed order.
using StructuredDomainMutation =
    std::variant<mutation::CreateProperty, mutation::EnableGlobalPropertySlot, mutation::UpdateProperty,
                 mutation::DeleteProperty, mutation::ReorderProperties, mutation::AddPropertyOption,
                 mutation::UpdatePropertyOption, mutation::DeletePropertyOption, mutation::ReorderPropertyOptions,
                 mutation::EnsureMember, mutation::SetMemberLifecycle, mutation::SetCell, mutation::SetRelations,
                 mutation::WriteMemberNote, mutation::SetGlobalScalar, mutation::SetGlobalTags>;

}  // namespace quorex::folder_store::structured
