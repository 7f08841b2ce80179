/*
 * Creates and activates the SQLite file that holds the plug-ins' tables, and ends either path with
 * a PluginStore that owns the open connection. Creation reserves the path exclusively, fills the
 * file, reads its identity back and removes it again on failure. Activation opens an existing
 * file, checks it, and sets aside plug-ins whose tables fail their foreign keys instead of
 * refusing the whole store. Both configure the connection before anything else touches the data.
 * The rest is run-time control: the host token, the watch that tells a running statement why to
 * stop, and the shutdown order.
 */
#include "plugin_store/plugin_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/uuid.h"
#include "lib/schema_history.h"
#include "plugin_store/plugin_schema_verification.h"

namespace quorex::plugin_store {

namespace fs = std::filesystem;

namespace {

// The same text builds a new store and is handed to the verification of an existing one, so an
// edit here affects stores already on disk. physical_name is not unique: two plug-ins can record
// the same table, which is why lookups by table may answer several owners.
constexpr std::string_view kHostSchema =
    "CREATE TABLE IF NOT EXISTS __quorex_plugin_schema_versions (\r\n"
    "    plugin_id TEXT PRIMARY KEY CHECK (length(plugin_id) > 0),\r\n"
    "    version INTEGER NOT NULL CHECK (version > 0)\r\n"
    ") STRICT;\r\n"
    "\r\n"
    "CREATE TABLE IF NOT EXISTS __quorex_plugin_objects (\r\n"
    "    plugin_id TEXT NOT NULL CHECK (length(plugin_id) > 0),\r\n"
    "    object_type TEXT NOT NULL CHECK (object_type IN ('table', 'index')),\r\n"
    "    logical_table TEXT NOT NULL CHECK (length(logical_table) > 0),\r\n"
    "    logical_name TEXT NOT NULL CHECK (length(logical_name) > 0),\r\n"
    "    physical_name TEXT NOT NULL CHECK (length(physical_name) > 0),\r\n"
    "    PRIMARY KEY (plugin_id, object_type, logical_table, logical_name)\r\n"
    ") STRICT;\r\n";

constexpr const char* kHostTables[] = {"__quorex_plugin_schema_versions", "__quorex_plugin_objects"};

bool is_wal(std::string_view mode) {
  // The cast matters because std::tolower is undefined for negative char values.
  return mode.size() == 3 && std::tolower(static_cast<unsigned char>(mode[0])) == 'w' &&
         std::tolower(static_cast<unsigned char>(mode[1])) == 'a' &&
         std::tolower(static_cast<unsigned char>(mode[2])) == 'l';
}

// The plugin store lock serialises all use, so SQLite's own mutex stays off; SQLite never
// creates the file.
sqlite::Result<sqlite::Database> open_plugin_connection(const fs::path& path) {
  // With create off, a missing file is an error, so a creation must first put an empty file in
  // place, which SQLite accepts as an empty database.
  return sqlite::Database::open(path, {.create = false, .threading = sqlite::Threading::MultiThread});
}

PluginResult<void> check_integrity(sqlite::Database& db, const char* context) {
  // quick_check answers the single text "ok" for a sound file; anything else is its description of
  // the damage and becomes the error.
  std::string report = QX_TRY(with_context(db.quick_check(), context));
  if (report != "ok")
    return tl::unexpected(PluginStoreError::invalid(fmt::format("SQLite quick_check reported {}", report)));
  return {};
}

PluginResult<void> check_foreign_keys(sqlite::Database& db, const char* context) {
  auto statement = QX_TRY(with_context(db.prepare("PRAGMA foreign_key_check"), context));
  if (!QX_TRY(with_context(statement.step(), context))) return {};
  auto [table, row] = QX_TRY(with_context(statement.read_row<std::string, std::int64_t>(), context));
  return tl::unexpected(PluginStoreError::invalid(fmt::format("foreign-key violation in {} row {}", table, row)));
}

std::string quoted_identifier(std::string_view name) {
  std::string quoted = "\"";
  // Doubling embedded quotes keeps the name one identifier: a"b becomes "a""b".
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += '"';
  return quoted;
}

// Why `table` fails the foreign-key check, or nothing when it passes.
std::optional<std::string> foreign_key_failure(sqlite::Database& db, const std::string& table) {
  auto statement = db.prepare("PRAGMA foreign_key_check(" + quoted_identifier(table) + ")");
  // An error from SQLite is returned as the table's failure text, not propagated, so a table whose
  // foreign keys cannot even be checked is charged to its owners like a violation.
  if (!statement) return std::move(statement).error().message;
  auto row = statement->step();
  if (!row) return std::move(row).error().message;
  if (!*row) return std::nullopt;
  // If the violation row cannot be read, the table's own name and row 0 stand in, so the failure
  // is still reported.
  auto [child, rowid] = statement->read_row<std::string, std::int64_t>().value_or(std::tuple{table, std::int64_t{0}});
  return fmt::format("foreign-key violation in {} row {}", child, rowid);
}

// The plug-ins that record `table` as theirs; none when the records cannot be read.
std::vector<std::string> plugins_recording(sqlite::Database& db, const std::string& table) {
  std::vector<std::string> owners;
  // NOCASE matches SQLite's treatment of table names: a record of "Notes" also owns "notes".
  auto statement = db.prepare(
      "SELECT DISTINCT plugin_id FROM __quorex_plugin_objects WHERE object_type = 'table' AND physical_name = ?1 "
      "COLLATE NOCASE ORDER BY plugin_id");
  if (!statement || !statement->bind(1, table)) return owners;
  // A failed step ends the loop like the last row does, leaving the owners read so far.
  while (statement->step().value_or(false)) {
    if (auto [id] = statement->read_row<std::string>().value_or(std::tuple{std::string()}); !id.empty())
      owners.push_back(std::move(id));
  }
  return owners;
}

// Checks each table's foreign keys on its own: a failing table quarantines the plug-ins that
// record it, so one plug-in's schema never keeps the others from their data; a failing table
// that no plug-in records fails the activation.
PluginResult<std::map<std::string, std::string>> quarantine_failing_tables(sqlite::Database& db, const char* context) {
  std::vector<std::string> tables;
  {
    // The underscore is a LIKE wildcard and must be escaped; unescaped, the pattern would also
    // skip a table named "sqliteXdata". The names are collected first and the statement's scope
    // closed before any table is checked.
    auto statement = QX_TRY(with_context(
        db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "ORDER BY name"),
        context));
    while (QX_TRY(with_context(statement.step(), context))) {
      auto [name] = QX_TRY(with_context(statement.read_row<std::string>(), context));
      tables.push_back(std::move(name));
    }
  }
  std::map<std::string, std::string> quarantined;
  for (const auto& table : tables) {
    auto failure = foreign_key_failure(db, table);
    if (!failure) continue;
    auto owners = plugins_recording(db, table);
    if (owners.empty()) {
      // The prefix is the one foreign_key_failure writes for a violation; any other text came from
      // SQLite and is reported as an engine error. Changing the wording there changes the kind of
      // error here.
      if (failure->starts_with("foreign-key violation")) return tl::unexpected(PluginStoreError::invalid(*failure));
      return tl::unexpected(PluginStoreError::sqlite(
          context, sqlite::Error{sqlite::ErrorKind::Engine, SQLITE_ERROR, std::move(*failure)}));
    }
    // Every plug-in that records the table is quarantined, not just the first.
    for (auto& owner : owners) {
      std::fprintf(stderr, "quorex: plug-in %s quarantined: table %s: %s\n", owner.c_str(), table.c_str(),
                   failure->c_str());
      // try_emplace keeps the first reason. If a plug-in's tables "a" and "b" both fail, both are
      // printed, but the map names "a", since tables are checked in name order.
      quarantined.try_emplace(std::move(owner), fmt::format("table {}: {}", table, *failure));
    }
  }
  return quarantined;
}

PluginResult<std::uint32_t> read_checkpoint(sqlite::Database& db, const char* context) {
  return with_context(lib::read_schema_checkpoint(db), context);
}

PluginResult<void> count_host_rows(sqlite::Database& db) {
  // The counts are dropped; what matters is that each host table exists and can be scanned.
  for (const char* table : kHostTables) QX_TRY(count_plugin_store_rows(db, table));
  return {};
}

PluginResult<void> reserve_path(const fs::path& path) {
  // O_EXCL makes the existence test and the creation one step, so of two creators racing for a
  // path only one succeeds, and an existing store is never opened for writing here.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return tl::unexpected(PluginStoreError::already_exists(path));
    return tl::unexpected(
        PluginStoreError::io("failed to reserve plugin store path", std::error_code(errno, std::generic_category())));
  }
  ::close(fd);
  // A journal left by an earlier database of this name could be taken for the new file's own. The
  // clearing waits until the path is reserved, so it never touches the files beside an existing
  // store.
  if (auto cleared = sqlite::remove_stale_database_files(path); !cleared) {
    std::error_code ignored;
    // The caller cleans up only after a successful reservation, so the reserved file has to be
    // removed here, or the next attempt would fail with already_exists.
    fs::remove(path, ignored);
    return tl::unexpected(PluginStoreError::io("failed to remove stale " + cleared.error().path.string(), cleared.error().error));
  }
  return {};
}

// Steps 3 to 14 of a creation; the caller removes the files when it fails.
PluginResult<PluginStore> populate_reserved_store(const fs::path& path) {
  // db is a local, so on any early return it is destroyed before create_plugin_store deletes the
  // files.
  auto db = QX_TRY(with_context(open_plugin_connection(path), "failed to create plugin store"));
  QX_TRY_VOID(configure_plugin_connection(db));
  auto applied = lib::apply_schema_snapshot(db, kHostSchema, kPluginStoreSchemaVersion);
  if (!applied) return tl::unexpected(PluginStoreError::invalid(std::move(applied).error()));
  // The application ID and user version are stored in the database header; activation refuses a
  // file in which either differs.
  QX_TRY_VOID(with_context(db.set_application_id(kPluginStoreApplicationId), "failed to identify plugin store"));
  QX_TRY_VOID(
      with_context(db.set_user_version(kPluginStoreSchemaVersion), "failed to checkpoint plugin store schema version"));
  QX_TRY_VOID(check_integrity(db, "failed to check plugin store integrity"));
  QX_TRY_VOID(check_foreign_keys(db, "failed to check plugin store foreign keys"));
  // Identity and version are read back from the database, so a creation succeeds only if
  // activation would find the values it expects.
  std::int32_t application_id = QX_TRY(with_context(db.application_id(), "failed to read plugin store application ID"));
  if (application_id != kPluginStoreApplicationId) {
    return tl::unexpected(
        PluginStoreError::invalid(fmt::format("unexpected SQLite application ID {}", application_id)));
  }
  std::int32_t version = QX_TRY(with_context(db.user_version(), "failed to read plugin store schema version"));
  if (version != kPluginStoreSchemaVersion) {
    return tl::unexpected(
        PluginStoreError::invalid(fmt::format("plugin store schema version {} is not current", version)));
  }
  // Compares what was built with the schema text before the store is handed out.
  QX_TRY_VOID(verify_fresh_plugin_schema(db, kHostSchema, kPluginStoreSchemaVersion));
  std::uint32_t checkpoint = QX_TRY(read_checkpoint(db, "failed to read plugin store migration checkpoint"));
  if (checkpoint != static_cast<std::uint32_t>(kPluginStoreSchemaVersion)) {
    return tl::unexpected(
        PluginStoreError::invalid(fmt::format("plugin migration checkpoint {} is not current", checkpoint)));
  }
  QX_TRY_VOID(count_host_rows(db));
  // Plug-ins see the last insert of their own statements, 0 before the first.
  sqlite3_set_last_insert_rowid(db.handle(), 0);
  return PluginStore(std::move(db));
}

}  // namespace

// The view points at static storage and stays valid for the whole run.
std::string_view plugin_host_schema_sql() { return kHostSchema; }

PluginResult<PluginStore> create_plugin_store(const fs::path& path) {
  // A bare name such as "plugins.db" has no parent folder to create.
  if (path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return tl::unexpected(PluginStoreError::io("failed to create plugin store directory", error));
  }
  // Must return before the cleanup below: when the path is already taken, the files there belong
  // to another store and must survive.
  QX_TRY_VOID(reserve_path(path));
  auto created = populate_reserved_store(path);
  // From here the file is one this call created, so removing it loses nobody's data.
  if (!created) remove_plugin_store_files(path);
  return created;
}

PluginResult<PluginStore> activate_plugin_store(const fs::path& path) {
  std::error_code error;
  // Links are followed. A folder, or a path that cannot be examined, is reported as missing too.
  if (!fs::is_regular_file(path, error)) return tl::unexpected(PluginStoreError::missing(path));
  auto db = QX_TRY(with_context(open_plugin_connection(path), "failed to activate plugin store"));
  QX_TRY_VOID(configure_plugin_connection(db));
  QX_TRY_VOID(check_integrity(db, "failed to check current plugin store integrity"));
  // Runs before the host tables are verified. If the ownership records are unreadable, a failing
  // table has no known owner and the activation fails instead of passing it over.
  auto quarantined = QX_TRY(quarantine_failing_tables(db, "failed to check current plugin store foreign keys"));
  std::int32_t application_id =
      QX_TRY(with_context(db.application_id(), "failed to read current plugin application ID"));
  std::int32_t version = QX_TRY(with_context(db.user_version(), "failed to read current plugin schema version"));
  // The version must match exactly; an older or a newer store is refused, and nothing is migrated
  // here.
  if (application_id != kPluginStoreApplicationId || version != kPluginStoreSchemaVersion) {
    return tl::unexpected(PluginStoreError::invalid("current plugin store has an incompatible host identity"));
  }
  QX_TRY_VOID(verify_plugin_host_objects(db, kHostSchema, kPluginStoreSchemaVersion));
  std::uint32_t checkpoint = QX_TRY(read_checkpoint(db, "failed to read current plugin migration checkpoint"));
  if (checkpoint != static_cast<std::uint32_t>(kPluginStoreSchemaVersion)) {
    return tl::unexpected(PluginStoreError::invalid("current plugin migration checkpoint is not current"));
  }
  QX_TRY_VOID(count_host_rows(db));
  // Plug-ins see the last insert of their own statements, 0 before the first.
  sqlite3_set_last_insert_rowid(db.handle(), 0);
  // The store carries the quarantined plug-ins with it, each id mapped to its reason; the map is
  // empty when every table passed.
  return PluginStore(std::move(db), std::move(quarantined));
}

// Each version 4 UUID has 122 random bits, so the token has 244.
std::string PluginStore::new_host_token() { return Uuid::random_v4().to_string() + Uuid::random_v4().to_string(); }

bool PluginStore::is_host_token(std::string_view token) const {
  if (token.size() != host_token_.size()) return false;
  unsigned char differ = 0;
  // Differences are gathered with OR and the loop runs to the end, so the time taken does not show
  // where the first mismatch lies. 'a' against 'b' gives 3, and no later match can clear those
  // bits.
  for (std::size_t i = 0; i < token.size(); ++i) differ |= static_cast<unsigned char>(token[i] ^ host_token_[i]);
  return differ == 0;
}

void StatementWatch::start(std::string_view window, std::chrono::steady_clock::time_point deadline) {
  std::scoped_lock lock(mutex_);
  window_ = std::string(window);
  running_ = true;
  // Clears the mark a previous statement may have left, which would otherwise stop this one at
  // once.
  window_closed_ = false;
  deadline_ = deadline;
}

void StatementWatch::finish() {
  std::scoped_lock lock(mutex_);
  running_ = false;
  window_closed_ = false;
}

void StatementWatch::stop_window(std::string_view window) {
  std::scoped_lock lock(mutex_);
  // Only the running statement's own window counts. A close while nothing runs leaves no mark for
  // a later statement.
  if (running_ && window_ == window) window_closed_ = true;
}

// The order sets the priority: a shutdown is reported even if the window is closed or the deadline
// has passed as well. Reaching the deadline exactly counts as passing it.
StatementWatch::Stop StatementWatch::reason() const {
  if (shutting_down_) return Stop::ShuttingDown;
  if (window_closed_) return Stop::WindowClosed;
  // The deadline is written by start() on the thread that runs the statement, the only reader.
  if (std::chrono::steady_clock::now() >= deadline_) return Stop::Deadline;
  return Stop::None;
}

void PluginStore::stop() {
  // The watch is told before the executor is joined, so a statement still running can be stopped;
  // the other way round, join() would wait for it to finish by itself. A store without a watch or
  // an executor skips that part.
  if (watch_) watch_->stop_all();
  if (executor_) {
    executor_->stop();
    executor_->join();
  }
}

PluginResult<void> configure_plugin_connection(sqlite::Database& db) {
  sqlite3* handle = db.handle();
  // A limit of 0 makes ATTACH impossible on this connection, in addition to the authorizer's
  // refusal.
  sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
  // Caps the size of a string, a blob or a whole row; SQLite fails the statement that exceeds it.
  sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kPluginValueByteLimit);
  // Defensive mode blocks SQL that could corrupt the file, such as direct edits of the schema
  // through writable_schema. The second setting is tried only if the first took, so rc holds the
  // first failure.
  int rc = sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  if (rc != SQLITE_OK) {
    return tl::unexpected(
        PluginStoreError::sqlite("failed to configure plugin store defences", sqlite::Error::from_connection(handle, rc)));
  }
  // SQLite does not store this setting in the file, so every new connection has to set it, or
  // foreign keys may go unenforced.
  QX_TRY_VOID(with_context(db.set_pragma("foreign_keys", "1"), "failed to enable plugin store foreign keys"));
  // Keeps the stored schema from calling application functions or using virtual tables that are
  // not marked innocuous.
  QX_TRY_VOID(with_context(db.set_pragma("trusted_schema", "0"), "failed to disable trusted plugin schema"));
  // Set before the journal mode, because switching to WAL needs a lock that another connection may
  // hold for a moment.
  QX_TRY_VOID(with_context(db.set_busy_timeout(std::chrono::milliseconds(5000)),
                           "failed to configure plugin store busy timeout"));
  // WAL mode is stored in the file, so a store opened again normally skips the switch.
  std::string mode = QX_TRY(with_context(db.journal_mode(), "failed to read plugin store journal mode"));
  if (!is_wal(mode))
    QX_TRY_VOID(with_context(db.execute("PRAGMA journal_mode = WAL"), "failed to enable plugin store WAL mode"));
  // In WAL mode, FULL syncs the log at each commit; with NORMAL a power loss could undo the latest
  // commits.
  QX_TRY_VOID(
      with_context(db.set_pragma("synchronous", "FULL"), "failed to configure durable plugin store synchronization"));
  return {};
}

PluginResult<std::uint64_t> count_plugin_store_rows(sqlite::Database& db, std::string_view table) {
  // The name is quoted as an identifier, so no text can reach the statement as SQL.
  auto [count] = QX_TRY(with_context(db.query_row<std::uint64_t>("SELECT COUNT(*) FROM " + quoted_identifier(table)),
                                     "failed to count plugin store metadata"));
  return count;
}

// Call it only once the connection is closed. Files that are absent or cannot be removed are
// passed over, so the caller's original error stays the one reported.
void remove_plugin_store_files(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  // SQLite appends the suffix to the full file name: "plugins.db" has "plugins.db-wal" and
  // "plugins.db-shm" beside it.
  fs::remove(fs::path(path.native() + "-wal"), ignored);
  fs::remove(fs::path(path.native() + "-shm"), ignored);
}

}  // namespace quorex::plugin_store
