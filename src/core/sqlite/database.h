#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "core/sqlite/error.h"
#include "core/sqlite/statement.h"

struct sqlite3;

namespace quorex::sqlite {

class StatementCache;

enum class Threading {
  Serialized,   // SQLite serialises use of the connection itself
  MultiThread,  // the caller guarantees one thread at a time (its own lock)
};

struct OpenOptions {
  bool read_only = false;
  bool create = false;  // let SQLite create a missing file
  bool uri = false;     // the path is a "file:" URI with its parameters
  Threading threading = Threading::Serialized;
};

// An application id from its four ASCII letters, read as a big-endian 32-bit integer.
constexpr std::int32_t application_id_from_tag(const char (&tag)[5]) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3])));
}

// True from SQLite 3.41 on, where the JSON functions are marked innocuous; before that a schema
// whose CHECK constraints call them cannot be used with trusted_schema OFF.
bool json_functions_allowed_in_untrusted_schema();

// A file beside a database that could not be removed, and why.
struct StaleFileError {
  std::filesystem::path path;
  std::error_code error;
};

// Removes the "-journal", "-wal" and "-shm" files that a deleted database at `path` left
// behind: SQLite would replay such a journal or log into a new database made there. Called
// by every creation once it holds the database's own name.
quorex::Result<void, StaleFileError> remove_stale_database_files(const std::filesystem::path& path);

// One SQLite connection, closed when dropped. Move-only; its statements must be dropped first.
class Database {
 public:
  static Result<Database> open(const std::filesystem::path& path, OpenOptions options);
  // A private database that lives as long as the connection.
  static Result<Database> open_in_memory();

  Database() = default;
  Database(Database&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), statements_(std::move(other.statements_)) {}
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  bool is_open() const { return db_ != nullptr; }
  void close();
  sqlite3* handle() const { return db_; }
  // The connection's kept statements (see statement_cache.h); null while closed.
  const std::shared_ptr<StatementCache>& statement_cache() const { return statements_; }

  // Runs every statement of `sql` in order (no parameters); the first failure stops it.
  Result<void> execute(std::string_view sql);
  // Prepares exactly one statement; text after it other than white space is refused.
  Result<Statement> prepare(std::string_view sql);

  // Runs one statement with its parameters bound to ?1, ?2, ...; returns the changed rows.
  template <class... P>
  Result<std::int64_t> run(std::string_view sql, const P&... params) {
    Statement statement = QX_TRY(prepare(sql));
    QX_TRY_VOID(statement.bind_all(params...));
    QX_TRY_VOID(statement.run());
    return changes();
  }

  // The first row of a query, read as the given column types; no row is Error::no_rows().
  template <class... Columns, class... P>
  Result<std::tuple<Columns...>> query_row(std::string_view sql, const P&... params) {
    Statement statement = QX_TRY(prepare(sql));
    QX_TRY_VOID(statement.bind_all(params...));
    if (!QX_TRY(statement.step())) return tl::unexpected(Error::no_rows());
    return statement.read_row<Columns...>();
  }

  // Every row of a query; the first row that cannot be read ends it with no rows returned.
  template <class... Columns, class... P>
  Result<std::vector<std::tuple<Columns...>>> query_rows(std::string_view sql, const P&... params) {
    Statement statement = QX_TRY(prepare(sql));
    QX_TRY_VOID(statement.bind_all(params...));
    std::vector<std::tuple<Columns...>> rows;
    while (QX_TRY(statement.step())) rows.push_back(QX_TRY(statement.read_row<Columns...>()));
    return rows;
  }

  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;
  // True between BEGIN and COMMIT/ROLLBACK (SQLite may end a transaction on some failures).
  bool in_transaction() const;

  // Pragmas. Names and values come from code, never from outside input, and are checked
  // to be plain words.
  Result<std::int64_t> pragma_integer(std::string_view name);
  Result<std::string> pragma_text(std::string_view name);
  Result<void> set_pragma(std::string_view name, std::string_view value);

  Result<bool> foreign_keys();
  Result<void> set_foreign_keys(bool enabled);
  Result<void> set_busy_timeout(std::chrono::milliseconds timeout);
  Result<std::string> journal_mode();
  // Fails when SQLite answers with another mode than the one asked for (it does not
  // report that as an error itself).
  Result<void> set_journal_mode(std::string_view mode);
  Result<std::int32_t> application_id();
  Result<void> set_application_id(std::int32_t id);
  Result<std::int32_t> user_version();
  Result<void> set_user_version(std::int32_t version);
  // The first row of PRAGMA quick_check / integrity_check ("ok" when nothing is wrong).
  Result<std::string> quick_check();
  Result<std::string> integrity_check();

 private:
  explicit Database(sqlite3* db);
  sqlite3* db_ = nullptr;
  std::shared_ptr<StatementCache> statements_;
};

}  // namespace quorex::sqlite
