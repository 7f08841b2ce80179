/*
 * Handles the three built-in properties, tags, rating and calendar, whose definitions are the same
 * for the workspaces of a profile. Tag definitions come from the profile store, while a member's
 * assigned tags and scalar values come from the workspace database passed in. Reading turns stored
 * rows into a PropertyValue; writing turns a PropertyValue into a mutation, checks it against the
 * profile's tags where needed, and then commits it. Tags take their own branch throughout, because
 * they are lists of ids and the other slots hold a single scalar.
 */
#include "folder_store/workspace_data/global_properties.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "folder_store/profile_database.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/workspace_data/stored_values.h"
#include "workspace/model/stored_forms.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;
using folder_store::GlobalTagRecord;
using folder_store::ProfileResult;
using folder_store::ProfileStore;

namespace {

// The order here is also the order and `sortOrder` of the built-in definitions: Tags 0, Rating 1,
// Calendar 2.
constexpr GlobalSlot kSlots[] = {GlobalSlot::Tags, GlobalSlot::Rating, GlobalSlot::Calendar};

// Folds only A to Z, so "Urgent" equals "URGENT" but "É" and "é" stay different.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::uint64_t now_unix_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A clock set before 1970 gives a negative count, which the unsigned cast would turn into a huge
  // time.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

std::optional<GlobalSlot> global_slot_of_property_id(std::string_view text) {
  for (GlobalSlot slot : kSlots) {
    if (text == structured::global_slot_name(slot)) return slot;
  }
  return std::nullopt;
}

Result<Uuid> parse_property_id(std::string_view text) {
  // A slot's name is accepted in place of a UUID and stands for that slot's fixed property id, so
  // it is tried before parsing.
  if (auto slot = global_slot_of_property_id(text)) return structured::global_slot_property_id(*slot);
  auto parsed = parse_uuid(text);
  if (!parsed) return fail("Invalid property ID " + std::string(text) + ": " + parsed.error());
  return *parsed;
}

PropertyOption global_tag_option(const GlobalTagRecord& tag, std::int32_t sort_order) {
  PropertyOption option{tag.tag_id.to_string(), tag.label, std::nullopt, tag.icon, sort_order};
  if (tag.color_json) {
    // A colour that does not parse leaves the option without one; the tag itself is still listed.
    if (auto color = parse_option_color_text(*tag.color_json)) option.color = std::move(*color);
  }
  return option;
}

std::vector<PropertyDef> builtin_global_property_defs(std::vector<PropertyOption> tag_options) {
  std::vector<PropertyDef> defs;
  std::int32_t order = 0;
  for (GlobalSlot slot : kSlots) {
    PropertyDef def;
    def.id = def.name = std::string(structured::global_slot_name(slot));
    def.displayName = std::string(structured::global_slot_display_name(slot));
    def.type = structured::global_slot_property_type(slot);
    def.sortOrder = order++;
    if (slot == GlobalSlot::Tags) {
      def.config.emplace();
      // Moving from `tag_options` inside the loop is sound because Tags occurs once in kSlots.
      def.config->options = std::move(tag_options);
    }
    defs.push_back(std::move(def));
  }
  return defs;
}

// Returns the definitions of the three built-in properties, not just the tag options; those sit in
// the config of the Tags definition, numbered from 0 in list order.
Result<std::vector<PropertyDef>> build_global_tag_options(const folder_store::FolderStore& store) {
  auto tags = folder_store::list_global_tags(store, false);
  if (!tags) return fail(tags.error().message());
  std::vector<PropertyOption> options;
  std::int32_t order = 0;
  for (const GlobalTagRecord& tag : *tags) options.push_back(global_tag_option(tag, order++));
  return builtin_global_property_defs(std::move(options));
}

// Finds a tag by label or creates it, with the search and the insert inside one profile store
// call. If several labels differ only in ASCII case, the first in query order wins. A new tag
// keeps the label exactly as given.
Result<Uuid> resolve_global_tag_by_label(const folder_store::FolderStore& store, std::string_view label) {
  auto resolved = folder_store::with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<Uuid> {
    auto tags = folder_store::query_global_tags(profile.connection, false);
    if (!tags) return tl::unexpected(std::move(tags).error());
    for (const GlobalTagRecord& tag : *tags) {
      if (equal_ignoring_ascii_case(tag.label, label)) return tag.tag_id;
    }
    auto state = folder_store::load_profile_state(profile.connection);
    if (!state) return tl::unexpected(std::move(state).error());
    folder_store::GlobalTagUpsert upsert{Uuid::random_v4(), std::string(label), std::nullopt,
                                         default_global_tag_color_json(), 1, state->profile_id};
    auto stored = folder_store::upsert_global_tag_row(profile.connection, upsert, now_unix_ms());
    if (!stored) return tl::unexpected(std::move(stored).error());
    // Answers the id of the row as stored, not the random one made for the upsert.
    return stored->tag_id;
  });
  if (!resolved) return fail(resolved.error().message());
  return *resolved;
}

std::vector<std::string> member_global_tag_ids(const std::vector<structured::GlobalTagAssignment>& rows,
                                               const Uuid& member_id) {
  std::vector<std::string> ids;
  for (const auto& row : rows) {
    if (row.member_id == member_id) ids.push_back(row.tag_id.to_string());
  }
  return ids;
}

// Bulk counterpart of load_global_scalar_values. A member without a value in the slot has no entry
// in the map, so callers must not expect a key for each member.
Result<std::unordered_map<Uuid, PropertyValue>> load_global_slot_values(sqlite::Database& db, GlobalSlot slot) {
  std::unordered_map<Uuid, PropertyValue> values;
  if (slot == GlobalSlot::Tags) {
    auto rows = structured::list_global_tag_assignments(db);
    if (!rows) return fail(structured::structured_error_text(rows.error()));
    // The first tag of a member creates its entry and later ones are appended, so the ids keep the
    // row order.
    for (const auto& row : *rows) values[row.member_id].selectedOptions.push_back(row.tag_id.to_string());
    return values;
  }
  auto rows = structured::list_global_scalar_values(db);
  if (!rows) return fail(structured::structured_error_text(rows.error()));
  for (const auto& row : *rows) {
    if (row.global_slot != slot) continue;
    // The first row of a member and slot holds.
    auto [entry, inserted] = values.try_emplace(row.member_id);
    if (inserted) apply_scalar_row(row.value, entry->second);
  }
  return values;
}

// Answers one member's value for one slot, tags included. An empty optional means nothing is
// stored; for tags that is an empty list of assignments.
Result<std::optional<PropertyValue>> load_global_scalar_values(sqlite::Database& db, const Uuid& member_id,
                                                               GlobalSlot slot) {
  if (slot == GlobalSlot::Tags) {
    auto rows = structured::list_member_global_tag_assignments(db, member_id);
    if (!rows) return fail(structured::structured_error_text(rows.error()));
    auto ids = member_global_tag_ids(*rows, member_id);
    if (ids.empty()) return std::optional<PropertyValue>();
    PropertyValue value;
    value.selectedOptions = std::move(ids);
    return std::optional<PropertyValue>(std::move(value));
  }
  auto rows = structured::list_member_global_scalar_values(db, member_id);
  if (!rows) return fail(structured::structured_error_text(rows.error()));
  for (const auto& row : *rows) {
    // Takes the first row of the slot, the same choice the bulk loader makes.
    if (row.global_slot != slot) continue;
    PropertyValue value;
    apply_scalar_row(row.value, value);
    return std::optional<PropertyValue>(std::move(value));
  }
  return std::optional<PropertyValue>();
}

structured::StructuredScalarValue stored_number_scalar(double number) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::trunc(number) == number && std::fabs(number) <= kTwoTo63) {
    // 2^63 passes the range test but is one more than the largest int64, and casting it would be
    // undefined, so it becomes that largest value. -2^63 fits exactly and is cast below.
    if (number >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(number);
  }
  return number;
}

// `valueDate` must be set, since it is read without a check; global_scalar_of tests it first. An
// end equal to the start is allowed.
Result<structured::StructuredScalarValue> stored_date_scalar(const PropertyValue& value) {
  if (value.valueDateEnd && *value.valueDateEnd < *value.valueDate) {
    return fail("scalar date range ends before it starts");
  }
  return structured::StructuredDate{*value.valueDate, value.valueDateEnd, value.valueDateIncludeTime.value_or(false)};
}

// The first field set wins, in the order number, date, text, boolean: a value with both a number
// and a text stores only the number. With none of them set the result is empty, which
// global_slot_mutation treats as a clear.
Result<std::optional<structured::StructuredScalarValue>> global_scalar_of(const PropertyValue& value) {
  using Scalar = std::optional<structured::StructuredScalarValue>;
  if (value.valueNumber) {
    // Rejected before the conversion, which would pass infinity and NaN through as doubles.
    if (!std::isfinite(*value.valueNumber)) return fail("scalar number must be finite");
    return Scalar(stored_number_scalar(*value.valueNumber));
  }
  if (value.valueDate) return Scalar(QX_TRY(stored_date_scalar(value)));
  if (value.valueText) return Scalar(*value.valueText);
  if (value.valueBoolean) return Scalar(*value.valueBoolean);
  return Scalar();
}

Result<structured::StructuredDomainMutation> global_slot_mutation(const folder_store::FolderStore& store,
                                                                  const Uuid& member_id, GlobalSlot slot,
                                                                  const PropertyValue& value, bool clear) {
  if (slot != GlobalSlot::Tags) {
    structured::mutation::SetGlobalScalar set{.member_id = member_id, .slot = slot};
    if (!clear) set.value = QX_TRY(global_scalar_of(value));
    // Derived from the value, so an empty PropertyValue clears the slot even when the caller did
    // not ask for it.
    set.clear = !set.value;
    return structured::StructuredDomainMutation(std::move(set));
  }
  struct ProfileTags {
    folder_store::ProfileState state;
    std::vector<GlobalTagRecord> tags;
  };
  auto profile = folder_store::with_profile_store(store, [&](ProfileStore& p) -> ProfileResult<ProfileTags> {
    auto state = folder_store::load_profile_state(p.connection);
    if (!state) return tl::unexpected(std::move(state).error());
    // Clearing needs no tag definitions, so their query is skipped.
    if (clear) return ProfileTags{*state, {}};
    auto tags = folder_store::query_global_tags(p.connection, true);
    if (!tags) return tl::unexpected(std::move(tags).error());
    return ProfileTags{*state, std::move(*tags)};
  });
  if (!profile) return fail(profile.error().message());
  structured::mutation::SetGlobalTags set{.member_id = member_id};
  if (!clear) {
    // The map points into `profile->tags`, which must stay unchanged while it is in use.
    std::unordered_map<Uuid, const GlobalTagRecord*> by_id;
    for (const auto& tag : profile->tags) by_id.emplace(tag.tag_id, &tag);
    std::unordered_set<Uuid> seen;
    for (const std::string& entry : value.selectedOptions) {
      auto tag_id = parse_uuid(entry);
      if (!tag_id) return fail("Invalid global tag ID " + entry + ": " + tag_id.error());
      // Compares parsed ids, so two spellings of one UUID count as the same tag. The first
      // occurrence keeps its place: A, B, A gives A, B.
      if (!seen.insert(*tag_id).second) continue;
      auto found = by_id.find(*tag_id);
      // One unknown id fails the whole mutation, so the other tags are not written without it.
      if (found == by_id.end()) return fail("Unknown global tag ID " + tag_id->to_string());
      const GlobalTagRecord& tag = *found->second;
      set.tag_ids.push_back(*tag_id);
      // The capsule copies the tag's definition next to its id. Both lists grow together, so the
      // same index refers to the same tag.
      set.capsules.push_back(structured::StructuredTagCapsule{tag.tag_id, tag.origin_profile_id,
                                                              tag.definition_revision, tag.label, tag.icon,
                                                              tag.color_json});
    }
  }
  return structured::StructuredDomainMutation(std::move(set));
}

Status write_global_slot_value(const folder_store::FolderStore& store, sqlite::Database& db, const Uuid& member_id,
                               GlobalSlot slot, const PropertyValue& value, bool clear) {
  // The mutation is complete and checked before the commit starts, so a bad value or unknown tag
  // leaves the workspace database untouched.
  auto mutation = QX_TRY(global_slot_mutation(store, member_id, slot, value, clear));
  QX_TRY_VOID(structured::commit_structured_mutation(db, std::move(mutation)));
  return {};
}

}  // namespace quorex::workspace
