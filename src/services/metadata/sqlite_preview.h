#pragma once

// A read-only look into a user's SQLite file: its user tables with their columns and row
// counts, and one page of rows of one table. Each call opens the file, reads, and closes it.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::metadata {

struct DatabaseColumn {
  std::string name;
  std::string type_affinity;  // the declared type as written; empty without one
  bool notnull = false;
  bool pk = false;
};

struct DatabaseTableMeta {
  std::string name;
  std::optional<std::int64_t> row_count;
  std::vector<DatabaseColumn> columns;
  std::optional<std::string> error;
};

struct DbPreviewInfo {
  std::string path;
  std::vector<DatabaseTableMeta> tables;
};

// One page; each cell is null, an integer, a finite number, a text, {"__blob__": length}, or
// for a text longer than a cell may carry {"__text__": its first bytes, "__truncated__": its
// length in bytes}; the length is null for a value too large to be read at all. A page whose
// cells use up its byte budget ends early, and its limit is then the number of rows it holds.
struct TableRowsPayload {
  std::vector<std::string> columns;
  std::vector<std::vector<json::Value>> rows;
  std::optional<std::int64_t> total_count;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
};

inline constexpr std::int64_t kMaxPreviewRows = 10'000;
inline constexpr std::size_t kMaxPreviewCellBytes = std::size_t{16} << 10;
inline constexpr std::size_t kMaxPreviewPageBytes = std::size_t{16} << 20;

// `name` with every double quote doubled, to be wrapped in double quotes.
std::string quote_sql_identifier(std::string_view name);

Result<DbPreviewInfo> sqlite_preview_list_tables(const std::string& path);
Result<TableRowsPayload> sqlite_preview_query_table(const std::string& path, const std::string& table,
                                                    std::int64_t limit, std::int64_t offset);

template <std::same_as<DatabaseColumn> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DatabaseColumn", json::required("name", &T::name),
                         json::required("typeAffinity", &T::type_affinity), json::required("notnull", &T::notnull),
                         json::required("pk", &T::pk));
}

template <std::same_as<DatabaseTableMeta> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DatabaseTableMeta", json::required("name", &T::name),
                         json::optional("rowCount", &T::row_count), json::required("columns", &T::columns),
                         json::optional("error", &T::error));
}

template <std::same_as<DbPreviewInfo> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("DbPreviewInfo", json::required("path", &T::path), json::required("tables", &T::tables));
}

template <std::same_as<TableRowsPayload> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("TableRowsPayload", json::required("columns", &T::columns), json::required("rows", &T::rows),
                         json::optional("totalCount", &T::total_count), json::required("offset", &T::offset),
                         json::required("limit", &T::limit));
}

}  // namespace quorex::metadata
