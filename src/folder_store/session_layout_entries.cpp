/*
 * Turns a JSON array of layouts into store records in array order. An entry missing a required
 * member, or holding one of the wrong type, is skipped without stopping the rest, while a bad icon
 * or colour costs just that field.
 */
#include "folder_store/session_layout_entries.h"

#include <cstdint>
#include <limits>
#include <set>

#include "json/write.h"

namespace quorex::folder_store {

namespace {

// The JSON library keeps parsed non-negative integers as unsigned, so both forms are handled. -5
// and 9223372036854775807 are returned; 9223372036854775808 is too large and 1.0 is a float, so
// both give none.
std::optional<std::int64_t> signed_64(const json::Value& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(n);
  }
  return std::nullopt;
}

// `object` must be a JSON object, as the caller has tested; the result points into it.
const json::Value* member(const json::Value& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> layout_color_json(const json::Value& value) {
  auto text = json::to_json(value);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::vector<app_store::LayoutRecord> read_session_layout_entries(const json::Value& layouts) {
  std::vector<app_store::LayoutRecord> records;
  if (!layouts.is_array()) return records;
  std::set<std::string> seen;
  for (const auto& entry : layouts) {
    if (!entry.is_object()) continue;
    const auto* id = member(entry, "id");
    const auto* name = member(entry, "name");
    const auto* created = member(entry, "createdAt");
    const auto* updated = member(entry, "updatedAt");
    const auto* snapshot = member(entry, "snapshot");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) continue;
    if (!name || !name->is_string() || !snapshot || !snapshot->is_object()) continue;
    auto created_ms = created ? signed_64(*created) : std::nullopt;
    auto updated_ms = updated ? signed_64(*updated) : std::nullopt;
    if (!created_ms || !updated_ms) continue;
    auto snapshot_text = json::to_json(*snapshot);
    if (!snapshot_text) continue;
    // The id is noted after all the checks, so a malformed entry does not claim it: a broken "x"
    // followed by a sound "x" yields the second one.
    if (!seen.insert(id->get<std::string>()).second) continue;

    app_store::LayoutRecord record;
    record.id = id->get<std::string>();
    record.name = name->get<std::string>();
    if (const auto* icon = member(entry, "icon"); icon && icon->is_string()) record.icon = icon->get<std::string>();
    // A null colour counts as absent and leaves color_json unset, instead of storing the text
    // "null".
    if (const auto* color = member(entry, "color"); color && !color->is_null()) record.color_json = layout_color_json(*color);
    record.created_at_unix_ms = *created_ms;
    record.updated_at_unix_ms = *updated_ms;
    record.snapshot_json = std::move(*snapshot_text);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace quorex::folder_store
