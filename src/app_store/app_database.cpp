/*
 * Creates, opens and checks the SQLite database that holds the layouts, the active layout and the
 * dock arrangement. Creating and opening share open_connection for the connection settings and end
 * in verify_app_db, so a caller gets a handle only once all three marks match. Creation first
 * reserves the path with an empty file, because open_connection does not create one, and then
 * populate writes the schema and the marks. A creation that fails after the reservation removes
 * its files, while opening an existing database deletes nothing.
 */
#include "app_store/app_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/io_error.h"
#include "lib/schema_history.h"

namespace quorex::app_store {

namespace fs = std::filesystem;

namespace {

// The two singleton tables can hold at most one row, as the key must be 1. With foreign keys on,
// the layout named by active_layout_id cannot be deleted while it is active. No rows are inserted
// at creation, so a new database has no active layout yet.
constexpr std::string_view kAppDbSchema =
    "CREATE TABLE layouts (\r\n"
    "  id TEXT PRIMARY KEY CHECK (length(id) > 0),\r\n"
    "  name TEXT NOT NULL CHECK (length(name) > 0),\r\n"
    "  icon TEXT,\r\n"
    "  color_json TEXT,\r\n"
    "  created_at_unix_ms INTEGER NOT NULL CHECK (created_at_unix_ms >= 0),\r\n"
    "  updated_at_unix_ms INTEGER NOT NULL CHECK (updated_at_unix_ms >= created_at_unix_ms),\r\n"
    "  snapshot_json TEXT NOT NULL CHECK (length(snapshot_json) > 0)\r\n"
    ") STRICT;\r\n"
    "\r\n"
    "CREATE TABLE work_environment_state (\r\n"
    "  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),\r\n"
    "  active_layout_id TEXT NOT NULL REFERENCES layouts(id)\r\n"
    ") STRICT;\r\n"
    "\r\n"
    "CREATE TABLE dock_arrangement (\r\n"
    "  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),\r\n"
    "  snapshot_json TEXT NOT NULL CHECK (length(snapshot_json) > 0)\r\n"
    ") STRICT;\r\n";

// Compares without regard to case. The length test comes first so that the indexing stays in
// range, and the casts are needed because tolower is undefined for negative char values.
bool is_wal(std::string_view mode) {
  return mode.size() == 3 && std::tolower(static_cast<unsigned char>(mode[0])) == 'w' &&
         std::tolower(static_cast<unsigned char>(mode[1])) == 'a' &&
         std::tolower(static_cast<unsigned char>(mode[2])) == 'l';
}

// Turns a failed SQLite result into a Status with the context in front, and drops the value of a
// successful one. Callers keep the result itself and may dereference it only after this check.
template <class T>
Status with_cause(const sqlite::Result<T>& result, std::string_view context) {
  if (!result) return fail(fmt::format("{}: {}", context, result.error().message));
  return {};
}

// Read-write, foreign keys on, 5 s busy timeout, WAL; SQLite's own mutex off because the
// AppDbState lock serialises every use. Paths are never taken as URIs.
Result<sqlite::Database> open_connection(const fs::path& path) {
  // With create off, a missing file is an error here instead of a new empty database.
  auto opened = sqlite::Database::open(path, {.create = false, .threading = sqlite::Threading::MultiThread});
  QX_TRY_VOID(with_cause(opened, "Failed to open database"));
  sqlite::Database db = std::move(*opened);
  QX_TRY_VOID(with_cause(db.set_foreign_keys(true), "Failed to enable SQLite foreign keys"));
  QX_TRY_VOID(
      with_cause(db.set_busy_timeout(std::chrono::milliseconds(5000)), "Failed to configure SQLite busy timeout"));
  // The mode is read first because WAL is recorded in the database file: after the first switch,
  // later opens need no change. The busy timeout is set earlier so that it already applies to
  // these statements.
  auto mode = db.journal_mode();
  QX_TRY_VOID(with_cause(mode, "Failed to read SQLite journal mode"));
  if (!is_wal(*mode))
    QX_TRY_VOID(with_cause(db.set_journal_mode("WAL"), "Failed to configure SQLite journal mode WAL"));
  return db;
}

// Errors are ignored so that the caller can report the failure that led here, not one from the
// clean-up.
void remove_app_db_files(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(fs::path(path.native() + "-wal"), ignored);
  fs::remove(fs::path(path.native() + "-shm"), ignored);
}

// Everything of a creation after the file was reserved.
Result<sqlite::Database> populate(const fs::path& path) {
  sqlite::Database db = QX_TRY(open_connection(path));
  QX_TRY_VOID(lib::apply_schema_snapshot(db, kAppDbSchema, kAppDbSchemaVersion));
  QX_TRY_VOID(with_cause(db.set_application_id(kAppDbApplicationId), "Failed to identify app.db"));
  QX_TRY_VOID(with_cause(db.set_user_version(kAppDbSchemaVersion), "Failed to checkpoint app.db schema version"));
  // Reads the marks back through the same check that later opens use, so a database that could not
  // be reopened is not handed out as created.
  QX_TRY_VOID(verify_app_db(db));
  return db;
}

}  // namespace

Result<sqlite::Database> create_app_db(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link counts as existing. If the
  // status cannot be read, the steps below go on and report their own error.
  if (fs::symlink_status(path, error).type() != fs::file_type::not_found && !error) {
    return fail("app.db already exists at " + path.string());
  }
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), error);
    if (error) return fail("Failed to create app.db directory: " + io_error_text(error));
  }
  // Created exclusively so that a file which appeared since the check is never taken over
  // (and later deleted) as if it were new.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return fail("app.db already exists at " + path.string());
    return fail("Failed to create app.db: " + io_error_text(errno));
  }
  ::close(fd);
  // Must come before SQLite first opens the new file, since SQLite treats a -wal lying beside a
  // database as belonging to it.
  if (auto cleared = sqlite::remove_stale_database_files(path); !cleared) {
    remove_app_db_files(path);
    return fail("Failed to remove stale " + cleared.error().path.string() + ": " + io_error_text(cleared.error().error));
  }
  auto created = populate(path);
  // By now populate has returned and its connection is closed, so the files are removed with no
  // handle of ours open on them.
  if (!created) remove_app_db_files(path);
  return created;
}

Result<sqlite::Database> open_app_db(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return fail("app.db does not exist at " + path.string());
  sqlite::Database db = QX_TRY(open_connection(path));
  QX_TRY_VOID(verify_app_db(db));
  return db;
}

Result<sqlite::Database> open_or_create_app_db(const fs::path& path) {
  std::error_code error;
  // Anything but a regular file goes to create_app_db, which refuses a directory or a dangling
  // link as already existing. The same happens to a file that appears after this test.
  if (fs::is_regular_file(path, error)) return open_app_db(path);
  return create_app_db(path);
}

// All three marks are compared for equality, so a newer schema is refused just as an older one is;
// nothing is migrated here.
Status verify_app_db(sqlite::Database& db) {
  auto application_id = db.application_id();
  QX_TRY_VOID(with_cause(application_id, "Failed to read app.db application ID"));
  if (*application_id != kAppDbApplicationId) {
    return fail(fmt::format("app.db application ID {} is not current", *application_id));
  }
  auto version = db.user_version();
  QX_TRY_VOID(with_cause(version, "Failed to read app.db schema version"));
  if (*version != kAppDbSchemaVersion) {
    return fail(fmt::format("app.db schema version {} is not current ({})", *version, kAppDbSchemaVersion));
  }
  auto checkpoint = lib::read_schema_checkpoint(db);
  QX_TRY_VOID(with_cause(checkpoint, "Failed to read app.db schema checkpoint"));
  if (*checkpoint != static_cast<std::uint32_t>(kAppDbSchemaVersion)) {
    return fail(fmt::format("app.db schema checkpoint {} is not current", *checkpoint));
  }
  return {};
}

}  // namespace quorex::app_store
