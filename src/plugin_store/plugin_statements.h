#pragma once

// The plug-in database as the plug-in commands reach it: one statement at a time on the shared
// connection, and one exclusive transaction that belongs to the holder of its owner token.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.h"
#include "plugin_store/plugin_database.h"

namespace quorex::plugin_store {

// One bound parameter: NULL, INTEGER, REAL, TEXT or BLOB.
using PluginValue = std::variant<std::monostate, std::int64_t, double, std::string, std::vector<std::uint8_t>>;

// Converts a plug-in's JSON parameters; an object, or an array with a non-byte element, is refused.
PluginResult<std::vector<PluginValue>> convert_plugin_params(const std::vector<json::Value>& params);

struct PluginExecuteResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

inline auto json_description(json::Tag<PluginExecuteResult>) {
  using R = PluginExecuteResult;
  return json::record<R>("PluginExecuteResult", json::required("rowsAffected", &R::rows_affected),
                         json::required("lastInsertId", &R::last_insert_id));
}

// Opens the one transaction for `window` and returns its new owner token.
PluginResult<std::string> begin_plugin_transaction(PluginStore& store, std::string_view window);

// Commits or rolls back the transaction of `owner`.
PluginResult<void> finish_plugin_transaction(PluginStore& store, std::string_view owner, bool commit);

// Runs the first statement of `sql`; one that yields a row is refused.
PluginResult<PluginExecuteResult> execute_plugin_statement(PluginStore& store, std::string_view sql,
                                                           const std::vector<json::Value>& params,
                                                           const std::optional<std::string>& owner);

// Runs the first statement of `sql`, which must be read-only, and returns its rows as JSON
// objects keyed by column name in byte order.
PluginResult<json::Value> select_plugin_rows(PluginStore& store, std::string_view sql,
                                             const std::vector<json::Value>& params,
                                             const std::optional<std::string>& owner);

// Rolls back the open transaction when `window` began it; its owner then finds it no longer active.
void release_window_plugin_transaction(PluginStore& store, std::string_view window);

}  // namespace quorex::plugin_store
