#pragma once

// The plug-in database as the plug-in commands reach it: one statement at a time on the shared
// connection, and one exclusive transaction that belongs to the holder of its owner token.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.h"
#include "json/writer.h"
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

template <std::same_as<PluginExecuteResult> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("PluginExecuteResult", json::required("rowsAffected", &R::rows_affected),
                         json::required("lastInsertId", &R::last_insert_id));
}

// Opens the one transaction for `window` and returns its new owner token.
PluginResult<std::string> begin_plugin_transaction(PluginStore& store, std::string_view window);

// Commits or rolls back the transaction of `owner`.
PluginResult<void> finish_plugin_transaction(PluginStore& store, std::string_view owner, bool commit);

// Who sends a statement: the window of the calling page, and the plug-in the statement runs
// for. Without a plug-in it is the interface's own plug-in database layer, which may also keep
// the rows of the two plug-in host tables; a plug-in's statement reaches only the tables that
// `__quorex_plugin_objects` gives it. No statement changes the schema-history tables or alters,
// drops or indexes a host or SQLite table.
// `host` is true when the caller showed the store's host token: only then may a statement name
// no plug-in, and only then does a quarantined plug-in's statement run (the layer's uninstall).
struct PluginCaller {
  std::string window;
  std::optional<std::string> plugin_id;
  bool host = false;
};

// The most rows, and the most bytes of JSON text, one select answers; the most columns of its
// rows. A row's values are measured before they are written, and each value as it is written.
inline constexpr std::size_t kPluginAnswerRowLimit = 100'000;
inline constexpr std::size_t kPluginAnswerByteLimit = 48 * 1024 * 1024;
inline constexpr int kPluginAnswerColumnLimit = 256;

// Runs the first statement of `sql`; one that yields a row is refused.
PluginResult<PluginExecuteResult> execute_plugin_statement(PluginStore& store, std::string_view sql,
                                                           const std::vector<json::Value>& params,
                                                           const std::optional<std::string>& owner,
                                                           const PluginCaller& caller = {});

// The rows of a running select, read in place as they are stepped; they live only while the
// writer they are handed to runs.
class PluginRows {
 public:
  // Steps to the next row: false after the last; fails on a step failure or past
  // `kPluginAnswerRowLimit` rows.
  virtual PluginResult<bool> next() = 0;
  // Appends the current row: an object keyed by column name in byte order, a blob as its array
  // of byte numbers. Fails when `out` would pass `kPluginAnswerByteLimit`.
  virtual PluginResult<void> write_row(json::Writer& out) const = 0;

 protected:
  ~PluginRows() = default;
};

// Writes the reply text of a select from its rows.
using PluginRowsWriter = std::function<PluginResult<std::string>(PluginRows&)>;

// Runs the first statement of `sql`, which must be read-only, and answers what `write` makes of
// its rows.
PluginResult<std::string> select_plugin_rows(PluginStore& store, std::string_view sql,
                                             const std::vector<json::Value>& params,
                                             const std::optional<std::string>& owner, const PluginCaller& caller,
                                             const PluginRowsWriter& write);

// Rolls back the open transaction when `window` began it; its owner then finds it no longer active.
void release_window_plugin_transaction(PluginStore& store, std::string_view window);

}  // namespace quorex::plugin_store
