#include "core/sqlite/database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "core/sqlite/statement_cache.h"

namespace quorex::sqlite {

namespace {

// A leading digit is refused: "wal" and "user_version" pass, "2x" and the empty string do not.
bool is_word(std::string_view text) {
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) == 0 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
}

// Accepts one leading minus: "-5" passes, "-", "+5" and "1.5" do not.
bool is_integer(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Empty text passes, which is the usual case of a statement with nothing after it.
bool only_separators(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0 || c == ';'; });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

// Stops at the first file that cannot be removed, leaving the later suffixes untried.
quorex::Result<void, StaleFileError> remove_stale_database_files(const std::filesystem::path& path) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    // The suffix is added to the file name itself, giving "app.db-wal"; the path operator "/"
    // would make it a child of the database.
    std::filesystem::path stale(path.native() + suffix);
    // A missing file is the wanted state, so ENOENT is no failure.
    if (::unlink(stale.c_str()) != 0 && errno != ENOENT) {
      return tl::unexpected(StaleFileError{std::move(stale), std::error_code(errno, std::generic_category())});
    }
  }
  return {};
}

// SQLite numbers its versions as major * 1000000 + minor * 1000 + patch, so 3.41.0 is 3041000 and
// 3.40.1 is 3040001. The number comes from the library in use at run time, not from the header.
bool json_functions_allowed_in_untrusted_schema() { return sqlite3_libversion_number() >= 3041000; }

Result<Database> Database::open(const std::filesystem::path& path, OpenOptions options) {
  int flags = options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (options.create) flags |= SQLITE_OPEN_CREATE;
  if (options.uri) flags |= SQLITE_OPEN_URI;
  flags |= options.threading == Threading::MultiThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
  // Asks for extended result codes from the start, opening included. Code that tests for a primary
  // code must mask with 0xff, as set_journal_mode does.
  flags |= SQLITE_OPEN_EXRESCODE;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails. The message is read from it
    // first, and then it must still be closed.
    Error error = Error::from_connection(db, rc);
    sqlite3_close_v2(db);
    return tl::unexpected(std::move(error));
  }
  return Database(db);
}

Database::Database(sqlite3* db) : db_(db), statements_(make_statement_cache()) {}

Result<Database> Database::open_in_memory() { return open(":memory:", OpenOptions{.create = true}); }

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    // The connection held so far is closed first; overwriting its handle would leak it.
    close();
    db_ = std::exchange(other.db_, nullptr);
    statements_ = std::move(other.statements_);
  }
  return *this;
}

Database::~Database() { close(); }

void Database::close() {
  // close_v2 defers the close until the last statement is finalized instead of failing.
  if (db_ == nullptr) return;
  // Kept statements are finalized before the close, since any left over would hold the connection
  // open. The exchange clears the member, so a second close finds nothing to do.
  if (statements_) finalize_cached_statements(*std::exchange(statements_, nullptr));
  sqlite3_close_v2(std::exchange(db_, nullptr));
}

// Each statement is prepared only after the one before it has run, so a later one can use a table
// just created. Those that ran before a failure keep their effect unless the caller wraps the call
// in a transaction.
Result<void> Database::execute(std::string_view sql) {
  while (!sql.empty()) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
    if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(db_, rc));
    // The tail points just past the compiled statement, so the next round starts there.
    sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    if (raw == nullptr) continue;  // only white space or a comment
    Statement statement(raw);
    QX_TRY_VOID(statement.run());
  }
  return {};
}

Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(db_, rc));
  // The wrapper takes the raw statement before the checks, so an early return does not leave it
  // without an owner.
  Statement statement(raw);
  if (raw == nullptr) return tl::unexpected(Error::misuse("no statement to prepare"));
  // "SELECT 1; " passes, while a second statement or a trailing comment is refused.
  if (!only_separators(std::string_view(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail)))) {
    return tl::unexpected(Error::misuse("more than one statement given to prepare"));
  }
  return statement;
}

// SQLite keeps the count of the latest INSERT, UPDATE or DELETE; other kinds of statement leave it
// unchanged.
std::int64_t Database::changes() const { return sqlite3_changes64(db_); }

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

// Autocommit is off exactly while an explicit transaction is open.
bool Database::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

Result<std::int64_t> Database::pragma_integer(std::string_view name) {
  if (!is_word(name)) return tl::unexpected(Error::misuse(fmt::format("invalid pragma name {}", name)));
  auto [value] = QX_TRY(query_row<std::int64_t>(fmt::format("PRAGMA {}", name)));
  return value;
}

Result<std::string> Database::pragma_text(std::string_view name) {
  if (!is_word(name)) return tl::unexpected(Error::misuse(fmt::format("invalid pragma name {}", name)));
  auto [value] = QX_TRY(query_row<std::string>(fmt::format("PRAGMA {}", name)));
  return value;
}

Result<void> Database::set_pragma(std::string_view name, std::string_view value) {
  if (!is_word(name) || !(is_word(value) || is_integer(value))) {
    return tl::unexpected(Error::misuse(fmt::format("invalid pragma {} = {}", name, value)));
  }
  return execute(fmt::format("PRAGMA {} = {}", name, value));
}

Result<bool> Database::foreign_keys() { return QX_TRY(pragma_integer("foreign_keys")) == 1; }

Result<void> Database::set_foreign_keys(bool enabled) { return set_pragma("foreign_keys", enabled ? "ON" : "OFF"); }

Result<void> Database::set_busy_timeout(std::chrono::milliseconds timeout) {
  // Negative times become 0, which turns waiting off, and huge ones are capped so that the cast to
  // int cannot wrap.
  int rc = sqlite3_busy_timeout(db_, static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 0, INT32_MAX)));
  if (rc != SQLITE_OK) return tl::unexpected(Error::from_connection(db_, rc));
  return {};
}

Result<std::string> Database::journal_mode() { return pragma_text("journal_mode"); }

Result<void> Database::set_journal_mode(std::string_view mode) {
  if (!is_word(mode)) return tl::unexpected(Error::misuse(fmt::format("invalid journal mode {}", mode)));
  const std::string change = fmt::format("PRAGMA journal_mode = {}", mode);
  auto changed = query_row<std::string>(change);
  // Going to WAL upgrades the statement's own read lock to a write lock, and SQLite answers
  // "database is locked" at once rather than wait while another connection writes: retry for
  // as long as the connection's busy timeout.
  if (!changed && (changed.error().code & 0xff) == SQLITE_BUSY) {
    // If the timeout cannot be read it counts as 0, so the loop is skipped and the first busy
    // error is returned.
    const auto waited = pragma_integer("busy_timeout");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waited ? *waited : 0);
    // The mask reduces extended codes to their primary one: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    while (!changed && (changed.error().code & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      changed = query_row<std::string>(change);
    }
  }
  auto [now] = QX_TRY(std::move(changed));
  // SQLite answers in lower case, so "WAL" must match "wal". An in-memory database answers
  // "memory" when asked for WAL and fails here.
  if (!equal_ignoring_case(now, mode)) {
    return tl::unexpected(Error{ErrorKind::Engine, SQLITE_ERROR, fmt::format("journal mode stayed {}", now)});
  }
  return {};
}

Result<std::int32_t> Database::application_id() {
  return static_cast<std::int32_t>(QX_TRY(pragma_integer("application_id")));
}

Result<void> Database::set_application_id(std::int32_t id) { return set_pragma("application_id", std::to_string(id)); }

Result<std::int32_t> Database::user_version() {
  return static_cast<std::int32_t>(QX_TRY(pragma_integer("user_version")));
}

Result<void> Database::set_user_version(std::int32_t version) {
  return set_pragma("user_version", std::to_string(version));
}

// Success only means that the check ran; the caller must compare the text with "ok" to learn its
// outcome.
Result<std::string> Database::quick_check() { return pragma_text("quick_check"); }

Result<std::string> Database::integrity_check() { return pragma_text("integrity_check"); }

}  // namespace quorex::sqlite
