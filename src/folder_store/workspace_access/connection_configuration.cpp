/*
 * Opens a workspace database and brings the connection into its expected state, turning each
 * SQLite error into a message that names the failed step. Opening ends with the configuring step,
 * which can also be run again on an open connection, as the bundle check does to choose the
 * journal mode only after verification.
 */
#include "folder_store/workspace_access/connection_configuration.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <string_view>

#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/structured_error.h"

namespace quorex::folder_store {

namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // std::tolower is undefined for negative values other than EOF, so the bytes are taken as
  // unsigned char. A reported "wal" matches "WAL".
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

Result<sqlite::Database> open_configured_sqlite_connection(const std::filesystem::path& path,
                                                           JournalModeChoice choice) {
  // SQLite takes the path as a C string, so an embedded NUL would cut it short and could name a
  // different file.
  if (path.native().find('\0') != std::string::npos) return fail("Failed to open database: path holds a NUL byte");
  auto opened = sqlite::Database::open(path, {.read_only = false, .create = false,
                                              .threading = sqlite::Threading::MultiThread});
  if (!opened) return fail("Failed to open database: " + opened.error().message);
  // The connection closes when `opened` is dropped on a failure below.
  QX_TRY_VOID(configure_sqlite_connection(*opened, choice));
  return std::move(*opened);
}

Status configure_sqlite_connection(sqlite::Database& db, JournalModeChoice choice) {
  if (auto done = db.set_foreign_keys(true); !done) {
    return fail("Failed to enable SQLite foreign keys: " + done.error().message);
  }
  if (auto done = db.set_busy_timeout(std::chrono::seconds(5)); !done) {
    return fail("Failed to configure SQLite busy timeout: " + done.error().message);
  }
  if (auto done = structured::configure_structured_connection(db); !done) {
    return fail(structured::structured_error_text(std::move(done).error()));
  }
  if (choice == JournalModeChoice::Unchanged) return {};

  const std::string_view target = choice == JournalModeChoice::Wal ? "WAL" : "DELETE";
  auto current = db.journal_mode();
  if (!current) return fail("Failed to read SQLite journal mode: " + current.error().message);
  // Switching modes can need locks that other connections hold, so a mode that already matches is
  // left alone.
  if (equal_ignoring_ascii_case(*current, target)) return {};
  // The database layer also fails when SQLite keeps the old mode without reporting an error.
  if (auto done = db.set_journal_mode(target); !done) {
    return fail("Failed to configure SQLite journal mode " + std::string(target) + ": " + done.error().message);
  }
  return {};
}

}  // namespace quorex::folder_store
