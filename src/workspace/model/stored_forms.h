#pragma once

// The JSON text that metadata.db keeps for the property records: a property's configuration
// (`definition_json`), an option's colour and icon (`presentation_json`) and a relation row's
// display snapshot (`display_snapshot_json`), with the readers and writers of each column and
// the policies of their owners.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "workspace/model/property.h"

namespace quorex::workspace {

// The part of a `PropertyOption` that lives in `presentation_json`.
struct OptionPresentation {
  std::optional<OptionColor> color;
  std::optional<std::string> icon;
  friend bool operator==(const OptionPresentation&, const OptionPresentation&) = default;
};

template <std::same_as<OptionPresentation> T>
auto json_description(json::Tag<T>) {
  using P = T;
  return json::record<P>("OptionPresentation", json::optional("color", &P::color), json::optional("icon", &P::icon));
}

// "color" first, "icon" second, each only when present.
template <class W>
void write_json(W& w, const OptionPresentation& presentation);

// A stored display order as a record's `sortOrder`: capped at the largest signed 32-bit value.
std::int32_t capped_sort_order(std::int64_t display_order);

// --- definition_json

// The configuration for storage: its options emptied (they live in their own rows); none
// (NULL) when no other field has a value.
std::optional<std::string> encode_property_definition(const PropertyConfig& config);

// Reads the column's text; the error is the reader's message with its position.
Result<PropertyConfig> read_property_config_text(std::string_view text);

// A property's configuration from its row: the column (NULL: the empty configuration) with
// the options of its option rows in place of any it held; none when it then holds nothing.
// A text that does not read fails with "Failed to decode config for property <id>: <error>".
Result<std::optional<PropertyConfig>> decode_property_config(std::string_view property_id,
                                                             const std::optional<std::string>& definition_json,
                                                             std::vector<PropertyOption> options);

// --- presentation_json

// None (NULL) when the option has neither colour nor icon.
std::optional<std::string> encode_option_presentation(const std::optional<OptionColor>& color,
                                                      const std::optional<std::string>& icon);
Result<OptionPresentation> read_option_presentation_text(std::string_view text);

// An option from its row. A presentation that does not read gives neither colour nor icon;
// the option is still listed.
PropertyOption decode_option_row(std::string option_id, std::string label,
                                 const std::optional<std::string>& presentation_json, std::int64_t display_order);

// --- display_snapshot_json

std::string serialize_relation_target(const RelationTarget& target);
Result<RelationTarget> read_relation_target_text(std::string_view text);

// A relation row's target: the snapshot, with `fileId` and `targetWorkspaceId` taken from the
// row's key columns. A snapshot that does not read fails with
// "Invalid relation display snapshot: <error>".
Result<RelationTarget> parse_relation_display_snapshot(std::string_view text, std::string target_member_id,
                                                       std::string target_folder_id);

// --- colours kept alone (a global tag's color_json)

Result<OptionColor, json::ReadError> parse_option_color_text(std::string_view text);

// The colour a new global tag gets: the theme colour "gray".
std::string default_global_tag_color_json();

}  // namespace quorex::workspace

QX_WORKSPACE_WRITE(quorex::workspace::OptionPresentation)
