#include "workspace/model/stored_forms.h"

#include <limits>

#include <fmt/format.h>

namespace quorex::workspace {

template <class W>
void write_json(W& w, const OptionPresentation& p) {
  w.begin_object();
  if (p.color) {
    w.key("color");
    write_json(w, *p.color);
  }
  writing::optional_text(w, "icon", p.icon);
  w.end_object();
}

QX_WORKSPACE_WRITERS(const OptionPresentation&)

std::int32_t capped_sort_order(std::int64_t display_order) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  if (display_order > kMax) return kMax;
  if (display_order < kMin) return kMin;
  return static_cast<std::int32_t>(display_order);
}

std::optional<std::string> encode_property_definition(const PropertyConfig& config) {
  if (!has_settings_besides_options(config)) return std::nullopt;
  PropertyConfig stored = config;
  stored.options.clear();
  return to_json_text(stored);
}

Result<PropertyConfig> read_property_config_text(std::string_view text) {
  auto config = json::from_text<PropertyConfig>(text);
  if (!config) return fail(config.error().display());
  return std::move(*config);
}

Result<std::optional<PropertyConfig>> decode_property_config(std::string_view property_id,
                                                             const std::optional<std::string>& definition_json,
                                                             std::vector<PropertyOption> options) {
  PropertyConfig config;
  if (definition_json) {
    auto read = read_property_config_text(*definition_json);
    if (!read) return fail(fmt::format("Failed to decode config for property {}: {}", property_id, read.error()));
    config = std::move(*read);
  }
  config.options = std::move(options);
  if (config.options.empty() && !has_settings_besides_options(config)) return std::optional<PropertyConfig>{};
  return std::optional<PropertyConfig>(std::move(config));
}

std::optional<std::string> encode_option_presentation(const std::optional<OptionColor>& color,
                                                      const std::optional<std::string>& icon) {
  if (!color && !icon) return std::nullopt;
  return to_json_text(OptionPresentation{color, icon});
}

Result<OptionPresentation> read_option_presentation_text(std::string_view text) {
  auto presentation = json::from_text<OptionPresentation>(text);
  if (!presentation) return fail(presentation.error().display());
  return std::move(*presentation);
}

PropertyOption decode_option_row(std::string option_id, std::string label,
                                 const std::optional<std::string>& presentation_json, std::int64_t display_order) {
  PropertyOption option{std::move(option_id), std::move(label), {}, {}, capped_sort_order(display_order)};
  if (presentation_json) {
    if (auto presentation = read_option_presentation_text(*presentation_json)) {
      option.color = std::move(presentation->color);
      option.icon = std::move(presentation->icon);
    }
  }
  return option;
}

std::string serialize_relation_target(const RelationTarget& target) { return to_json_text(target); }

Result<RelationTarget> read_relation_target_text(std::string_view text) {
  auto target = json::from_text<RelationTarget>(text);
  if (!target) return fail(target.error().display());
  return std::move(*target);
}

Result<RelationTarget> parse_relation_display_snapshot(std::string_view text, std::string target_member_id,
                                                       std::string target_folder_id) {
  auto target = read_relation_target_text(text);
  if (!target) return fail("Invalid relation display snapshot: " + target.error());
  target->fileId = std::move(target_member_id);
  target->targetWorkspaceId = std::move(target_folder_id);
  return std::move(*target);
}

Result<OptionColor, json::ReadError> parse_option_color_text(std::string_view text) {
  return json::from_text<OptionColor>(text);
}

std::string default_global_tag_color_json() {
  return to_json_text(OptionColor(option_color::Theme{OptionThemeColor::Gray}));
}

}  // namespace quorex::workspace
