#include "services/plugins/plugin_state_records.h"

#include "json/indent.h"

namespace quorex::services::plugins {

Result<PluginsState, json::ReadError> parse_plugins_state(std::string_view text) {
  return json::from_text<PluginsState>(text);
}

Result<PluginTrustState, json::ReadError> parse_plugin_trust_state(std::string_view text) {
  return json::from_text<PluginTrustState>(text);
}

Result<std::string> format_plugins_state(const PluginsState& state) {
  return json::indent_compact(QX_TRY(json::to_json(state)));
}

Result<std::string> format_plugin_trust_state(const PluginTrustState& state) {
  return json::indent_compact(QX_TRY(json::to_json(state)));
}

}  // namespace quorex::services::plugins
