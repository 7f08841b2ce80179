#pragma once

// The progress report of one plug-in's database schema migration, sent by the interface at
// each stage.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace quorex::plugin_store {

enum class PluginMigrationPhase { pending, migrating, ready, failed };

struct PluginMigrationReport {
  std::string plugin_id;
  PluginMigrationPhase phase = PluginMigrationPhase::pending;
  std::optional<std::uint32_t> found_version;
  std::uint32_t current_version = 0;
  std::optional<std::uint32_t> migration_from;
  std::optional<std::uint32_t> migration_to;
  std::optional<std::string> message;
  friend bool operator==(const PluginMigrationReport&, const PluginMigrationReport&) = default;
};

template <std::same_as<PluginMigrationPhase> T>
auto json_description(json::Tag<T>) {
  using P = T;
  return json::names<P>({{P::pending, "pending"}, {P::migrating, "migrating"}, {P::ready, "ready"}, {P::failed, "failed"}});
}

// In array form all seven elements are given, null for an optional one that is none.
template <std::same_as<PluginMigrationReport> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("PluginMigrationReport", json::required("pluginId", &R::plugin_id),
                         json::required("phase", &R::phase), json::optional("foundVersion", &R::found_version),
                         json::required("currentVersion", &R::current_version),
                         json::optional("migrationFrom", &R::migration_from),
                         json::optional("migrationTo", &R::migration_to), json::optional("message", &R::message));
}

}  // namespace quorex::plugin_store
