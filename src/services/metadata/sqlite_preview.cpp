#include "services/metadata/sqlite_preview.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/sqlite/foreign_database.h"
#include "core/utf8.h"

namespace quorex::metadata {

namespace {

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
using sqlite::ForeignDatabase;

// A whole request (the listing with its counts, or one page) may take this long.
constexpr std::chrono::milliseconds kPreviewTimeLimit{10'000};

Result<ForeignDatabase> open_preview_database(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail("File does not exist: " + path);
  auto db = ForeignDatabase::open(path, {.time_limit = kPreviewTimeLimit});
  if (!db) return fail("Failed to open database: " + db.error().message);
  return std::move(*db);
}

void preview_cell(sqlite3_context* context, int, sqlite3_value** arguments);

// The page query's own function; the file's schema may not call it.
Status add_cell_function(ForeignDatabase& db) {
  if (sqlite3_create_function_v2(db.handle(), "quorex_preview_cell", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                 &preview_cell, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail("Failed to prepare query: " + db.last_error());
  }
  return {};
}

Result<Statement> prepare(ForeignDatabase& db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    return fail(db.last_error());
  }
  return Statement(raw);
}

std::string text_of(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int size = sqlite3_column_bytes(statement, column);
  if (bytes == nullptr) return {};
  return to_utf8_lossy(std::string_view(bytes, static_cast<std::size_t>(size)));
}

bool is_too_big(int rc) { return (rc & 0xFF) == SQLITE_TOOBIG; }

Result<std::vector<std::string>> list_user_table_names(ForeignDatabase& db) {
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

std::optional<std::int64_t> count_table_rows(ForeignDatabase& db, const std::string& table) {
  auto statement = prepare(db, "SELECT COUNT(*) FROM \"" + quote_sql_identifier(table) + "\"");
  if (!statement || sqlite3_step(statement->get()) != SQLITE_ROW) return std::nullopt;
  if (sqlite3_column_type(statement->get(), 0) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(statement->get(), 0);
}

DatabaseTableMeta describe_table(ForeignDatabase& db, const std::string& name) {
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
      table.error = "Failed to read column row: " + db.last_error();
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

// The bytes a page may still take; every cell costs at least a few.
class PageBudget {
 public:
  bool spent() const { return left_ == 0; }
  std::size_t left() const { return left_; }
  void take(std::size_t bytes) { left_ -= std::min(bytes, left_); }

 private:
  std::size_t left_ = kMaxPreviewPageBytes;
};

// What a cell costs besides its text: its place in the reply and in memory.
constexpr std::size_t kCellCost = 16;

// The longest prefix of `text` of at most `most` bytes that does not end inside a UTF-8
// sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

json::Value truncated_cell(std::string prefix, std::optional<std::int64_t> full_bytes) {
  json::Value cell = json::Value::object();
  cell["__text__"] = std::move(prefix);
  cell["__truncated__"] = full_bytes ? json::Value(*full_bytes) : json::Value(nullptr);
  return cell;
}


void put_length(std::string& out, std::int64_t length) {
  out.append(reinterpret_cast<const char*>(&length), sizeof length);
}

// A page's value as the reply needs it, so that a row never carries a long value whole: a
// number, null or a text of at most the cell's bytes as it is; a blob as "b" and its length;
// a longer text as "t", its length in bytes and its first bytes. Each column is read once.
void preview_cell(sqlite3_context* context, int, sqlite3_value** arguments) {
  sqlite3_value* value = arguments[0];
  std::string encoded;
  switch (sqlite3_value_type(value)) {
    case SQLITE_BLOB:
      encoded = "b";
      put_length(encoded, sqlite3_value_bytes(value));
      break;
    case SQLITE_TEXT: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
      if (bytes == nullptr || size <= kMaxPreviewCellBytes) {
        sqlite3_result_value(context, value);
        return;
      }
      encoded = "t";
      put_length(encoded, static_cast<std::int64_t>(size));
      // One byte past the cell's bytes shows whether they end inside a character.
      encoded.append(bytes, kMaxPreviewCellBytes + 1);
      break;
    }
    default:
      sqlite3_result_value(context, value);
      return;
  }
  sqlite3_result_blob64(context, encoded.data(), encoded.size(), SQLITE_TRANSIENT);
}

std::string bounded_column(const std::string& name) {
  return "quorex_preview_cell(\"" + quote_sql_identifier(name) + "\")";
}

std::int64_t length_in(std::string_view encoded) {
  std::int64_t length = 0;
  if (encoded.size() >= 1 + sizeof length) std::memcpy(&length, encoded.data() + 1, sizeof length);
  return length;
}

json::Value text_cell(std::string_view text, std::int64_t full_bytes, PageBudget& budget) {
  const auto kept = utf8_prefix(text, std::min(kMaxPreviewCellBytes, budget.left()));
  budget.take(kept.size());
  if (static_cast<std::int64_t>(kept.size()) == full_bytes) return to_utf8_lossy(kept);
  return truncated_cell(to_utf8_lossy(kept), full_bytes);
}

// The cell of a column read through `bounded_column`.
json::Value cell_of(sqlite3_stmt* statement, int column, PageBudget& budget) {
  budget.take(kCellCost);
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, column);
      return std::isfinite(value) ? json::Value(value) : json::Value(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      const std::string_view text = bytes == nullptr ? std::string_view() : std::string_view(bytes, size);
      return text_cell(text, static_cast<std::int64_t>(text.size()), budget);
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      const std::string_view encoded = bytes == nullptr ? std::string_view() : std::string_view(bytes, size);
      const std::int64_t length = length_in(encoded);
      if (encoded.starts_with('t') && encoded.size() > 1 + sizeof length) {
        return text_cell(encoded.substr(1 + sizeof length), length, budget);
      }
      return json::Value{{"__blob__", length}};
    }
    default:
      return nullptr;
  }
}

// One cell read on its own, for a row whose whole reading failed because a value is larger
// than the connection may hold: a blob still gives its length, anything else an empty
// truncated text of unknown size.
Result<json::Value> cell_alone(ForeignDatabase& db, const std::string& from, const std::string& column,
                               std::int64_t row, PageBudget& budget) {
  const std::string quoted = "\"" + quote_sql_identifier(column) + "\"";
  // NOT INDEXED: the table's own order, the one the page query reads in, not an index's.
  const std::string select = "SELECT " + bounded_column(column) + from;
  auto statement = prepare(db, select + " NOT INDEXED LIMIT 1 OFFSET ?1");
  if (!statement) statement = prepare(db, select + " LIMIT 1 OFFSET ?1");
  if (!statement) return fail(statement.error());
  sqlite3_bind_int64(statement->get(), 1, row);
  const int rc = sqlite3_step(statement->get());
  if (rc == SQLITE_ROW) return cell_of(statement->get(), 0, budget);
  if (rc == SQLITE_DONE) return json::Value(nullptr);
  if (!is_too_big(rc)) return fail(db.last_error());
  budget.take(kCellCost);
  // typeof and length read a stored blob's size without loading it.
  auto size = prepare(db, "SELECT typeof(" + quoted + ") = 'blob', length(" + quoted + ")" + from +
                              " NOT INDEXED LIMIT 1 OFFSET ?1");
  if (size) {
    sqlite3_bind_int64(size->get(), 1, row);
    if (sqlite3_step(size->get()) == SQLITE_ROW && sqlite3_column_int(size->get(), 0) != 0) {
      return json::Value{{"__blob__", sqlite3_column_int64(size->get(), 1)}};
    }
  }
  return truncated_cell(std::string(), std::nullopt);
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
  for (const auto& name : QX_TRY(list_user_table_names(db))) info.tables.push_back(describe_table(db, name));
  return info;
}

Result<TableRowsPayload> sqlite_preview_query_table(const std::string& path, const std::string& table,
                                                    std::int64_t limit, std::int64_t offset) {
  TableRowsPayload page;
  page.limit = std::min(std::max<std::int64_t>(limit, 1), kMaxPreviewRows);
  page.offset = std::max<std::int64_t>(offset, 0);
  auto db = QX_TRY(open_preview_database(path));
  QX_TRY_VOID(add_cell_function(db));
  const auto names = QX_TRY(list_user_table_names(db));
  // Only a name read from the file itself is ever put into SQL.
  const auto known = std::find(names.begin(), names.end(), table);
  if (known == names.end()) return fail("Unknown table: " + table);
  page.total_count = count_table_rows(db, *known);

  const std::string from = " FROM \"" + quote_sql_identifier(*known) + "\"";
  std::vector<std::string> column_names;
  {
    // Prepared for its column names only; its rows are never read.
    auto all = prepare(db, "SELECT *" + from);
    if (!all) return fail("Failed to prepare query: " + all.error());
    const int count = sqlite3_column_count(all->get());
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(all->get(), i);
      column_names.emplace_back(name != nullptr ? name : "");
      page.columns.push_back(to_utf8_lossy(column_names.back()));
    }
  }
  const int width = static_cast<int>(column_names.size());
  std::string select_list;
  for (const auto& name : column_names) select_list += (select_list.empty() ? "" : ", ") + bounded_column(name);
  if (select_list.empty()) select_list = "NULL";
  auto statement = prepare(db, "SELECT " + select_list + from + " LIMIT ?1 OFFSET ?2");
  if (!statement) return fail("Failed to prepare query: " + statement.error());
  auto* query = statement->get();

  PageBudget budget;
  std::int64_t next = page.offset;
  const auto wanted = static_cast<std::size_t>(page.limit);
  bool more = true;
  while (more && page.rows.size() < wanted && !budget.spent()) {
    more = false;
    sqlite3_reset(query);
    if (sqlite3_bind_int64(query, 1, page.limit - static_cast<std::int64_t>(page.rows.size())) != SQLITE_OK ||
        sqlite3_bind_int64(query, 2, next) != SQLITE_OK) {
      return fail("Failed to execute query: " + db.last_error());
    }
    while (page.rows.size() < wanted && !budget.spent()) {
      const int rc = sqlite3_step(query);
      if (rc == SQLITE_DONE) break;
      std::vector<json::Value> row;
      row.reserve(static_cast<std::size_t>(width));
      if (rc == SQLITE_ROW) {
        for (int i = 0; i < width; ++i) row.push_back(cell_of(query, i, budget));
      } else if (is_too_big(rc)) {
        // A value past the length limit fails the whole row: read its cells one by one, then
        // go on with the page behind it.
        for (int i = 0; i < width; ++i) {
          auto cell = cell_alone(db, from, column_names[static_cast<std::size_t>(i)], next, budget);
          if (!cell) return fail("Failed to read row: " + cell.error());
          row.push_back(std::move(*cell));
        }
        more = true;
      } else {
        return fail("Failed to read row: " + db.last_error());
      }
      page.rows.push_back(std::move(row));
      ++next;
      if (more) break;
    }
  }
  // A page cut short by its byte budget says how many rows it holds.
  if (budget.spent()) page.limit = static_cast<std::int64_t>(page.rows.size());
  return page;
}

}  // namespace quorex::metadata
