#pragma once

// The records of the plug-in state files in state/: the enabled list (plugins.json) and the
// trust state (plugin_trust_state.json), and the files of an install.

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace quorex::services::plugins {

struct PluginsState {
  std::vector<std::string> enabled;
  friend bool operator==(const PluginsState&, const PluginsState&) = default;
};

// Filled by the interface; the store keeps the values without reading their meaning.
struct PluginInstallMeta {
  std::optional<std::string> installed_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> source_repo;
  std::optional<std::string> last_release_url;
  std::optional<std::string> candidate_checksum;
  std::optional<std::vector<std::string>> candidate_inventory;
  friend bool operator==(const PluginInstallMeta&, const PluginInstallMeta&) = default;
};

// What "Uninstall - keep data" left for a later install of the id: whose data it was (its
// name) and where that install came from (its registry repository, none when copied in).
struct PluginKeptData {
  std::string name;
  std::optional<std::string> source_repo;
  friend bool operator==(const PluginKeptData&, const PluginKeptData&) = default;
};

struct PluginTrustState {
  std::map<std::string, std::vector<std::string>> approved_permissions;
  std::map<std::string, PluginInstallMeta> install_meta;
  std::map<std::string, PluginKeptData> kept_data;
  friend bool operator==(const PluginTrustState&, const PluginTrustState&) = default;
};

// One file of an install: its name in the plug-in folder and its whole text.
struct PluginFile {
  std::string filename;
  std::string content;
  friend bool operator==(const PluginFile&, const PluginFile&) = default;
};

template <std::same_as<PluginsState> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PluginsState", json::required("enabled", &T::enabled));
}

template <std::same_as<PluginInstallMeta> T>
auto json_description(json::Tag<T>) {
  using M = T;
  return json::record<M>("PluginInstallMeta", json::optional("installedAt", &M::installed_at),
                         json::optional("updatedAt", &M::updated_at), json::optional("sourceRepo", &M::source_repo),
                         json::optional("lastReleaseUrl", &M::last_release_url),
                         json::optional("candidateChecksum", &M::candidate_checksum),
                         json::optional("candidateInventory", &M::candidate_inventory));
}

template <std::same_as<PluginKeptData> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PluginKeptData", json::required("name", &T::name),
                         json::optional("sourceRepo", &T::source_repo));
}

template <std::same_as<PluginTrustState> T>
auto json_description(json::Tag<T>) {
  using S = T;
  return json::record<S>("PluginTrustState", json::defaulted("approvedPermissions", &S::approved_permissions),
                         json::defaulted("installMeta", &S::install_meta), json::defaulted("keptData", &S::kept_data));
}

template <std::same_as<PluginFile> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("PluginFile", json::required("filename", &T::filename),
                         json::required("content", &T::content));
}

// The documents as stored: the text of plugins.json or plugin_trust_state.json.
Result<PluginsState, json::ReadError> parse_plugins_state(std::string_view text);
Result<PluginTrustState, json::ReadError> parse_plugin_trust_state(std::string_view text);

// The written form: indented by two blanks a level, no line break after the last brace.
Result<std::string> format_plugins_state(const PluginsState& state);
Result<std::string> format_plugin_trust_state(const PluginTrustState& state);

}  // namespace quorex::services::plugins
