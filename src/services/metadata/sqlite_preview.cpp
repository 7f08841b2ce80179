#include "services/metadata/sqlite_preview.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "core/utf8.h"

namespace quorex::metadata {

namespace fs = std::filesystem;

namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

constexpr int kBusyTimeoutMs = 5000;

std::string message_of(sqlite3* db) { return sqlite3_errmsg(db); }

// The path is made absolute so that no "file:" text can be taken for a URI, whatever the
// library's build default.
Result<Connection> open_preview_database(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("File does not exist: " + path);
  std::error_code error;
  const auto absolute = fs::absolute(path, error);
  if (error) return fail("Failed to open database: " + error.message());
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(absolute.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) {
    return fail("Failed to open database: " + (raw != nullptr ? message_of(raw) : std::string(sqlite3_errstr(rc))));
  }
  // A hostile file must not be able to run functions or write through its schema.
  int applied = 0;
  if (sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, &applied) != SQLITE_OK || applied != 1 ||
      sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &applied) != SQLITE_OK || applied != 0) {
    return fail("Failed to open database: " + message_of(raw));
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return db;
}

Result<Statement> prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    return fail(message_of(db));
  }
  return Statement(raw);
}

std::string text_of(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  if (bytes == nullptr) return {};
  return to_utf8_lossy(std::string_view(bytes, static_cast<std::size_t>(size)));
}

Result<std::vector<std::string>> list_user_table_names(sqlite3* db) {
  auto statement = prepare(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name");
  if (!statement) return fail("Failed to prepare sqlite_master query: " + statement.error());
  std::vector<std::string> names;
  while (sqlite3_step(statement->get()) == SQLITE_ROW) {
    if (sqlite3_column_type(statement->get(), 0) != SQLITE_TEXT) continue;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0));
    std::string name(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement->get(), 0)));
    // A name that is not UTF-8 could not be asked for again, so it is not offered.
    if (is_valid_utf8(name)) names.push_back(std::move(name));
  }
  return names;
}

std::optional<std::int64_t> count_table_rows(sqlite3* db, const std::string& table) {
  auto statement = prepare(db, "SELECT COUNT(*) FROM \"" + quote_sql_identifier(table) + "\"");
  if (!statement || sqlite3_step(statement->get()) != SQLITE_ROW) return std::nullopt;
  if (sqlite3_column_type(statement->get(), 0) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(statement->get(), 0);
}

DatabaseTableMeta describe_table(sqlite3* db, const std::string& name) {
  DatabaseTableMeta table;
  table.name = name;
  auto statement = prepare(db, "PRAGMA table_info(\"" + quote_sql_identifier(name) + "\")");
  if (!statement) {
    table.error = "Failed to prepare table_info: " + statement.error();
    return table;
  }
  for (;;) {
    const int rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      table.columns.clear();
      table.error = "Failed to read column row: " + message_of(db);
      return table;
    }
    auto* row = statement->get();
    table.columns.push_back(DatabaseColumn{.name = text_of(row, 1),
                                           .type_affinity = text_of(row, 2),
                                           .notnull = sqlite3_column_int64(row, 3) != 0,
                                           .pk = sqlite3_column_int64(row, 5) != 0});
  }
  table.row_count = count_table_rows(db, name);
  return table;
}

json::Value cell_of(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, column);
      return std::isfinite(value) ? json::Value(value) : json::Value(nullptr);
    }
    case SQLITE_TEXT:
      return text_of(statement, column);
    case SQLITE_BLOB:
      return json::Value{{"__blob__", sqlite3_column_bytes(statement, column)}};
    default:
      return nullptr;
  }
}

}  // namespace

std::string quote_sql_identifier(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size());
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted;
}

Result<DbPreviewInfo> sqlite_preview_list_tables(const std::string& path) {
  auto db = QX_TRY(open_preview_database(path));
  DbPreviewInfo info;
  info.path = path;
  for (const auto& name : QX_TRY(list_user_table_names(db.get()))) {
    info.tables.push_back(describe_table(db.get(), name));
  }
  return info;
}

Result<TableRowsPayload> sqlite_preview_query_table(const std::string& path, const std::string& table,
                                                    std::int64_t limit, std::int64_t offset) {
  TableRowsPayload page;
  page.limit = std::min(std::max<std::int64_t>(limit, 1), kMaxPreviewRows);
  page.offset = std::max<std::int64_t>(offset, 0);
  auto db = QX_TRY(open_preview_database(path));
  const auto names = QX_TRY(list_user_table_names(db.get()));
  // Only a name read from the file itself is ever put into SQL.
  const auto known = std::find(names.begin(), names.end(), table);
  if (known == names.end()) return fail("Unknown table: " + table);
  page.total_count = count_table_rows(db.get(), *known);

  auto statement = prepare(db.get(), "SELECT * FROM \"" + quote_sql_identifier(*known) + "\" LIMIT ?1 OFFSET ?2");
  if (!statement) return fail("Failed to prepare query: " + statement.error());
  auto* query = statement->get();
  const int width = sqlite3_column_count(query);
  for (int i = 0; i < width; ++i) {
    const char* name = sqlite3_column_name(query, i);
    page.columns.push_back(name != nullptr ? to_utf8_lossy(name) : std::string());
  }
  if (sqlite3_bind_int64(query, 1, page.limit) != SQLITE_OK || sqlite3_bind_int64(query, 2, page.offset) != SQLITE_OK) {
    return fail("Failed to execute query: " + message_of(db.get()));
  }
  for (;;) {
    const int rc = sqlite3_step(query);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return fail("Failed to read row: " + message_of(db.get()));
    std::vector<json::Value> row;
    row.reserve(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) row.push_back(cell_of(query, i));
    page.rows.push_back(std::move(row));
  }
  return page;
}

}  // namespace quorex::metadata
