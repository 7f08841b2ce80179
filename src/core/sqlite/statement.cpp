/*
 * Wraps one SQLite statement handle: values are bound, rows are stepped through, and columns are
 * read with their type checked first. The typed reads pass through check_column and column_type
 * before fetching a value, since SQLite itself would silently convert a mismatch. Failures come
 * back as Error values, those of the engine with the message of the connection that owns the
 * statement. A statement that has been stepped must be reset before it is bound again.
 */
#include "core/sqlite/statement.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/utf8.h"

namespace quorex::sqlite {

namespace {

std::string_view storage_class_name(ColumnType type) {
  switch (type) {
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Real: return "REAL";
    case ColumnType::Text: return "TEXT";
    case ColumnType::Blob: return "BLOB";
    case ColumnType::Null: return "NULL";
  }
  return "NULL";
}

}  // namespace

// The old handle is finalized before the new one is taken. Without the self-check, a self-move
// would finalize the handle and then keep the dangling pointer.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

// Finalizing a null handle does nothing, so a moved-from or default-made statement needs no
// special case.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Result<void> Statement::bind_int64(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  // An index outside the statement's parameters ends up here, as does binding after a step without
  // a reset.
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), rc));
  return {};
}

Result<void> Statement::bind_double(int index, double value) {
  int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), rc));
  return {};
}

Result<void> Statement::bind_text(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
  // away before the statement runs.
  int rc = sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), rc));
  return {};
}

Result<void> Statement::bind_blob(int index, std::string_view bytes) {
  int rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), rc));
  return {};
}

Result<void> Statement::bind_null(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), rc));
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Anything but a row or the end is a failure, including a busy database and an interrupt from a
  // progress handler.
  return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), rc));
}

Result<void> Statement::run() {
  while (QX_TRY(step())) {
  }
  return {};
}

Result<void> Statement::reset() {
  // sqlite3_reset alone keeps the old bindings. They are cleared first so that this happens even
  // when the reset below returns an error.
  sqlite3_clear_bindings(stmt_);
  // The code returned here repeats the failure of the last step, if there was one; the statement
  // is reset all the same.
  int rc = sqlite3_reset(stmt_);
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), rc));
  return {};
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

ColumnType Statement::column_type(int column) const {
  // Must be asked before the value is fetched: once SQLite has converted a column, its reported
  // type is undefined.
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return ColumnType::Integer;
    case SQLITE_FLOAT: return ColumnType::Real;
    case SQLITE_TEXT: return ColumnType::Text;
    case SQLITE_BLOB: return ColumnType::Blob;
    default: return ColumnType::Null;
  }
}

std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  // SQLite returns null for a column that does not exist or when memory runs out, and a
  // std::string must not be built from null.
  return name != nullptr ? name : "";
}

Result<void> Statement::check_column(int column) const {
  // SQLite leaves the result of reading a column out of range undefined. With three columns, 0 to
  // 2 pass and 3 is refused; a statement that returns no columns refuses every index.
  if (column < 0 || column >= column_count()) {
    return tl::unexpected(Error::misuse(fmt::format("column {} does not exist", column)));
  }
  return {};
}

// Builds text such as "column 2 (title) holds NULL, expected TEXT".
Error Statement::wrong_type(int column, std::string_view expected) const {
  return Error::conversion(fmt::format("column {} ({}) holds {}, expected {}", column, column_name(column),
                                       storage_class_name(column_type(column)), expected));
}

Result<std::int64_t> Statement::read_int64(int column) const {
  QX_TRY_VOID(check_column(column));
  // Without this check SQLite would turn the text 'abc' or a NULL into 0, and 1.5 into 1.
  if (column_type(column) != ColumnType::Integer) return tl::unexpected(wrong_type(column, "INTEGER"));
  return sqlite3_column_int64(stmt_, column);
}

Result<std::int32_t> Statement::read_int32(int column) const {
  std::int64_t value = QX_TRY(read_int64(column));
  // 2147483647 passes, while 2147483648 is refused instead of being cut to 32 bits.
  if (value < INT32_MIN || value > INT32_MAX) {
    return tl::unexpected(Error::out_of_range(
        fmt::format("column {} ({}) value {} is out of range for a 32-bit integer", column, column_name(column), value)));
  }
  return static_cast<std::int32_t>(value);
}

Result<std::uint64_t> Statement::read_count(int column) const {
  std::int64_t value = QX_TRY(read_int64(column));
  // Cast unchecked, -1 would become 18446744073709551615.
  if (value < 0) {
    return tl::unexpected(Error::out_of_range(
        fmt::format("column {} ({}) value {} is out of range for a count", column, column_name(column), value)));
  }
  return static_cast<std::uint64_t>(value);
}

Result<double> Statement::read_double(int column) const {
  QX_TRY_VOID(check_column(column));
  ColumnType type = column_type(column);
  // An INTEGER 3 reads as 3.0; integers beyond 2^53 may be rounded to the nearest double.
  if (type != ColumnType::Real && type != ColumnType::Integer) return tl::unexpected(wrong_type(column, "REAL"));
  return sqlite3_column_double(stmt_, column);
}

Result<bool> Statement::read_bool(int column) const { return QX_TRY(read_int64(column)) != 0; }

Result<std::string_view> Statement::read_text_view(int column) const {
  QX_TRY_VOID(check_column(column));
  if (column_type(column) != ColumnType::Text) return tl::unexpected(wrong_type(column, "TEXT"));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // Asked after the text, so that the size is that of the UTF-8 form just produced. Using it
  // instead of a terminator keeps text with NUL bytes inside whole.
  int size = sqlite3_column_bytes(stmt_, column);
  if (bytes == nullptr) {
    if (size == 0) return std::string_view();
    return tl::unexpected(Error::from_connection(sqlite3_db_handle(stmt_), SQLITE_NOMEM));
  }
  std::string_view text(bytes, static_cast<std::size_t>(size));
  // SQLite stores text without checking its encoding, so the check has to happen on reading.
  if (!is_valid_utf8(text)) {
    return tl::unexpected(Error::conversion(fmt::format("column {} ({}) holds text that is not UTF-8", column, column_name(column))));
  }
  return text;
}

// Copies the view, so the result outlives the next step.
Result<std::string> Statement::read_text(int column) const { return std::string(QX_TRY(read_text_view(column))); }

Result<std::vector<std::uint8_t>> Statement::read_blob(int column) const {
  QX_TRY_VOID(check_column(column));
  if (column_type(column) != ColumnType::Blob) return tl::unexpected(wrong_type(column, "BLOB"));
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  // SQLite gives a null pointer for a zero-length BLOB, which reads as an empty vector.
  if (bytes == nullptr) return std::vector<std::uint8_t>();
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

}  // namespace quorex::sqlite
