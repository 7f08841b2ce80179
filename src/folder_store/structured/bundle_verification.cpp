/*
 * Decides whether a directory holds a usable bundle and prepares connections to its metadata.db.
 * The identity check is the cheap first step, needing only file status and the application ID. The
 * integrity check then runs in two parts on a connection the caller supplies: the page checks read
 * the whole file, and the state check compares versions, schema objects, singleton rows and
 * pending presentation operations. Failures come back as results, and the first one ends the
 * check. The state shared between calls is the test hook and the expected schema, each behind its
 * own mutex.
 */
#include "folder_store/structured/bundle_verification.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "folder_store/singleton_reads.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/structured/bundle_schema.h"

namespace quorex::folder_store::structured {

namespace fs = std::filesystem;

namespace {

// Five seconds, used for both the identity probe and full connections. SQLite retries a locked
// database for up to this long before it reports busy.
constexpr std::chrono::milliseconds kBusyTimeout{5000};
constexpr const char* kConfigureContext = "failed to configure Structured Folder database";
// KiB of page cache for the whole-file checks.
constexpr const char* kCheckCacheSize = "-1024";

// Guards the hook below, which a test may replace while another thread starts a page check.
std::mutex quick_check_hook_mutex;
std::function<void()> quick_check_hook;

// Only for options that take an int and an int pointer, such as the two used below; some others
// expect different arguments. The null pointer means that the resulting value is not wanted. It is
// cast because sqlite3_db_config is variadic and converts nothing to the type it expects.
sqlite::Result<void> db_config(sqlite::Database& db, int option, int value) {
  int rc = sqlite3_db_config(db.handle(), option, value, static_cast<int*>(nullptr));
  if (rc != SQLITE_OK) return tl::unexpected(sqlite::Error::from_connection(db.handle(), rc));
  return {};
}

// The first row of PRAGMA foreign_key_check as (table, row id), if there is one.
StructuredResult<void> check_foreign_keys(sqlite::Database& db) {
  constexpr const char* kContext = "failed to check Structured Folder foreign keys";
  auto statement = QX_TRY(in_context(db.prepare("PRAGMA foreign_key_check"), kContext));
  if (!QX_TRY(in_context(statement.step(), kContext))) return {};
  auto [table, row] = QX_TRY(in_context(statement.read_row<std::string, std::int64_t>(), kContext));
  return invalid_message_error(fmt::format("foreign-key violation in {} row {}", table, row));
}

}  // namespace

// Uses lstat, which does not follow a final symbolic link: a link to a directory is reported as a
// link and refused, even if its target is a proper bundle.
StructuredResult<void> check_bundle_root(const fs::path& root) {
  struct stat info {};
  if (::lstat(root.c_str(), &info) != 0) {
    // Only a missing path counts as not found. Other causes, such as a denied permission, keep
    // their system error, so the caller can tell an absent bundle from an unreadable one.
    if (errno == ENOENT) return not_found_error(root);
    return io_failure("failed to inspect Structured Folder bundle root", std::error_code(errno, std::generic_category()));
  }
  if (!S_ISDIR(info.st_mode)) {
    return invalid_message_error("Structured Folder bundle root must be a non-symlink directory");
  }
  return {};
}

// Goes from the cheapest test to the dearest: the root, the legacy marker, the database file, then
// its application ID. The schema version and the contents are not looked at here;
// check_structured_folder_state covers them.
StructuredResult<void> check_structured_folder_identity(const fs::path& root) {
  QX_TRY_VOID(check_bundle_root(root));
  struct stat info {};
  // Tested before metadata.db, so a directory that has both files is still refused as legacy.
  // Whatever schema.json contains, its presence is enough.
  if (::stat((root / "schema.json").c_str(), &info) == 0) {
    return invalid_message_error("legacy schema.json marks an incompatible bundle; use in-app recovery");
  }
  fs::path database = root / "metadata.db";
  // Looked up before the open so that a missing database answers "not found" with its path, and
  // not as a SQLite open failure. Something of that name that is not a regular file, such as a
  // directory, gives the same answer.
  if (::stat(database.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return not_found_error(database);

  // Read-only, because the file may turn out to belong to something other than a bundle.
  auto db = QX_TRY(in_context(
      sqlite::Database::open(database, {.read_only = true, .threading = sqlite::Threading::MultiThread}),
      "failed to inspect Structured Folder database identity"));
  // A writer's commit holds the file briefly: wait for it rather than call the bundle incompatible.
  QX_TRY_VOID(in_context(db.set_busy_timeout(kBusyTimeout), "failed to configure Structured Folder timeout"));
  // The ID is a number in the database header, and it is 0 in a SQLite file where nobody set it.
  // An ordinary database that happens to be named metadata.db is therefore refused here.
  std::int32_t id = QX_TRY(in_context(db.application_id(), "failed to read Structured Folder application ID"));
  if (id != kBundleApplicationId) {
    return invalid_message_error(fmt::format("metadata.db application ID {} is incompatible; use in-app recovery", id));
  }
  return {};
}

// These settings belong to the connection and are not stored in the file, so every new connection
// needs this call. Make it before any transaction begins: inside one, SQLite ignores a change of
// foreign_keys and refuses a change of synchronous. After a failure the connection is left with
// only part of its settings and should not be used.
StructuredResult<void> configure_structured_connection(sqlite::Database& db) {
  // First: the settings below read the schema, which a writer's commit may briefly hold.
  QX_TRY_VOID(in_context(db.set_busy_timeout(kBusyTimeout), "failed to configure Structured Folder timeout"));
  // Off by default in SQLite. Without it, the ON DELETE CASCADE and RESTRICT clauses of the schema
  // do nothing and dangling references can be written.
  QX_TRY_VOID(in_context(db.set_foreign_keys(true), kConfigureContext));
  // Before 3.41 SQLite does not mark its JSON functions innocuous, so with trusted_schema off
  // every write to a table whose CHECK calls json_valid fails. There the setting stays on; the
  // schema comparison of the integrity check proves that no object but our own exists.
  if (sqlite::json_functions_allowed_in_untrusted_schema()) {
    QX_TRY_VOID(in_context(db.set_pragma("trusted_schema", "OFF"), kConfigureContext));
  }
  // With FULL, SQLite syncs at each commit also in WAL mode, where NORMAL could lose the latest
  // commits in a power cut.
  QX_TRY_VOID(in_context(db.set_pragma("synchronous", "FULL"), kConfigureContext));
  // A large bundle's pages stay cached between reads (SQLite's default keeps 2 MiB).
  QX_TRY_VOID(in_context(db.set_pragma("cache_size", "-32768"), kConfigureContext));
  // Bundles arrive from anywhere: refuse writes that could corrupt the file on purpose, check
  // cell sizes while reading, and never load extensions.
  QX_TRY_VOID(in_context(db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1), kConfigureContext));
  QX_TRY_VOID(in_context(db.set_pragma("cell_size_check", "ON"), kConfigureContext));
  QX_TRY_VOID(in_context(db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0), kConfigureContext));
  return {};
}

// A page check that already copied the previous hook may still call it after this returns, so
// whatever that hook captured must outlive such a check.
void set_structured_quick_check_hook(std::function<void()> hook) {
  std::scoped_lock lock(quick_check_hook_mutex);
  quick_check_hook = std::move(hook);
}

// Expects a connection whose cache size may be changed for a while. The results of both checks are
// held back until the old size is restored, and are only then turned into an answer.
StructuredResult<void> check_structured_folder_pages(sqlite::Database& db) {
  std::function<void()> hook;
  {
    // Copied under the lock and called after its release. A hook may thus replace itself without
    // deadlocking on this non-recursive mutex, and a slow hook does not hold up other threads.
    std::scoped_lock lock(quick_check_hook_mutex);
    hook = quick_check_hook;
  }
  if (hook) hook();
  // The checks read every page once: through a small cache, so that the connection keeps none of
  // them (a large bundle would fill its whole cache); its own size comes back for the reads after.
  const std::int64_t cache_size =
      QX_TRY(in_context(db.pragma_integer("cache_size"), "failed to read the Structured Folder cache size"));
  // A negative size counts KiB: 1 MiB here, against the 32 MiB that
  // configure_structured_connection sets.
  QX_TRY_VOID(in_context(db.set_pragma("cache_size", kCheckCacheSize), kConfigureContext));
  // Kept as a result without QX_TRY, because an early return here would leave the connection with
  // the small cache. quick_check is the faster form of integrity_check: it does not compare index
  // contents with their tables.
  auto integrity = in_context(db.quick_check(), "failed to check Structured Folder integrity");
  // Foreign keys are examined only in a file that passed quick_check. The empty success used
  // otherwise is never returned, as one of the two tests further down returns first.
  auto keys = integrity && *integrity == "ok" ? check_foreign_keys(db) : StructuredResult<void>{};
  // Puts back the value as it was read, sign included, so -32768 is again 32 MiB and not a number
  // of pages. If this fails, its error is returned in place of the outcome of the checks.
  QX_TRY_VOID(in_context(db.set_pragma("cache_size", std::to_string(cache_size)), kConfigureContext));
  if (!integrity) return tl::unexpected(std::move(integrity.error()));
  if (*integrity != "ok") return invalid_message_error(fmt::format("SQLite quick_check reported {}", *integrity));
  return keys;
}

// Pages come first, so that the state check reads its rows from a file already found sound.
StructuredResult<StructuredFolderIntegrity> check_structured_folder_integrity(sqlite::Database& db) {
  QX_TRY_VOID(check_structured_folder_pages(db));
  return check_structured_folder_state(db);
}

// Can run without the page checks, for a bundle whose pages are known to hold. The order matters:
// the rows are read only after the versions and schema objects match, so the queries can rely on
// the tables and columns they name.
StructuredResult<StructuredFolderIntegrity> check_structured_folder_state(sqlite::Database& db) {
  std::int32_t id = QX_TRY(in_context(db.application_id(), "failed to read Structured Folder application ID"));
  if (id != kBundleApplicationId) return invalid_message_error(fmt::format("unexpected SQLite application ID {}", id));
  std::int32_t version = QX_TRY(in_context(db.user_version(), "failed to read Structured Folder schema version"));
  // A negative number is reported as a value out of range, not as an unsupported version: -1 fails
  // here, while 0 or 2 fail at the next test.
  if (version < 0) {
    return sqlite_failure("failed to read Structured Folder schema version",
                          sqlite::Error::out_of_range(fmt::format("user_version {} is negative", version)));
  }
  // Only an exact match passes. Older and newer bundles are both refused, and nothing is migrated
  // here.
  if (version != kBundleSchemaVersion) {
    return invalid_message_error(fmt::format("Structured Folder schema version {} is not supported", version));
  }
  QX_TRY_VOID(verify_structured_folder_schema(db));

  // An absent row gets a message of its own, since the table may be intact yet never filled. Other
  // read errors go through in_context below.
  auto state = read_workspace_state_row(db);
  if (!state && state.error().is_no_rows()) return invalid_message_error("missing workspace_state singleton");
  WorkspaceStateRow row = QX_TRY(in_context(std::move(state), "failed to read Structured Folder state"));
  // The version is recorded twice, in user_version and in this row. user_version already matched
  // the constant above, so the constant can stand for it in the message.
  if (row.schema_version != kBundleSchemaVersion) {
    return invalid_message_error(fmt::format("workspace state version {} disagrees with schema version {}",
                                             row.schema_version, kBundleSchemaVersion));
  }
  Uuid folder_id = QX_TRY(parse_labelled_uuid("Folder ID", row.folder_id));
  Uuid generation = QX_TRY(parse_labelled_uuid("workspace store generation", row.store_generation));
  // The schema's own check lets the nil UUID through, because 32 zeros are valid hex digits, so it
  // has to be refused here.
  if (folder_id == Uuid{} || generation == Uuid{}) {
    return invalid_message_error("Folder ID and workspace store generation must be non-nil UUIDs");
  }

  auto coordination = read_presentation_coordination_row(db);
  if (!coordination && coordination.error().is_no_rows()) {
    return invalid_message_error("missing presentation_coordination singleton");
  }
  PresentationCoordinationRow presentation =
      QX_TRY(in_context(std::move(coordination), "failed to read presentation coordination state"));
  // A null hash is allowed; the table's check then requires presentation_revision to be 0.
  if (presentation.observed_hash && presentation.observed_hash->empty()) {
    return invalid_message_error("presentation coordination has an empty observed hash");
  }
  QX_TRY_VOID(verify_presentation_operation_pairing(db, presentation.pending_operation_id));

  // The narrowing cast loses nothing: schema_version was compared with kBundleSchemaVersion above.
  return StructuredFolderIntegrity{
      .folder_id = folder_id,
      .store_generation = generation,
      .commit_revision = row.commit_revision,
      .outbox_retention_floor = row.outbox_retention_floor,
      .schema_version = static_cast<std::uint32_t>(row.schema_version),
  };
}

namespace {

// The objects the current schema text makes, in a database of their own: made once a run, as
// every bundle opened is compared with them.
StructuredResult<std::vector<SchemaObject>> expected_schema_objects() {
  // Held while the schema is built as well, so threads that arrive together wait for one build and
  // do not each make their own.
  static std::mutex mutex;
  static std::optional<std::vector<SchemaObject>> made;
  std::scoped_lock lock(mutex);
  // Returns a copy made under the lock; no caller holds a reference into the shared vector.
  if (made) return *made;
  auto expected_db = QX_TRY(in_context(
      sqlite::Database::open(":memory:", {.create = true, .threading = sqlite::Threading::MultiThread}),
      "failed to construct Structured Folder schema verifier"));
  QX_TRY_VOID(in_context(expected_db.execute(bundle_schema_sql()), "failed to construct expected Structured Folder schema"));
  // Stored only once every step succeeded. After a failure `made` stays empty and the next call
  // tries again.
  made = QX_TRY(read_schema_objects(expected_db));
  return *made;
}

}  // namespace

// Both sides come from read_schema_objects, so filter and order are the same and the two lists can
// be compared position by position. An extra index or trigger fails the check just as a missing or
// altered one does.
StructuredResult<void> verify_structured_folder_schema(sqlite::Database& db) {
  auto actual = QX_TRY(read_schema_objects(db));
  auto expected = QX_TRY(expected_schema_objects());
  if (actual != expected) return invalid_message_error("schema objects differ from the current Structured Folder snapshot");
  return {};
}

StructuredResult<std::vector<SchemaObject>> read_schema_objects(sqlite::Database& db) {
  // Names with the sqlite_ prefix are SQLite's own, such as automatic indexes or the statistics
  // that ANALYZE adds, and may differ between sound bundles. Sorting makes the result independent
  // of the order in which objects were created.
  auto statement = QX_TRY(in_context(
      db.prepare("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"),
      "failed to inspect Structured Folder schema"));
  std::vector<SchemaObject> objects;
  while (QX_TRY(in_context(statement.step(), "failed to query Structured Folder schema"))) {
    // The sql column may be NULL in sqlite_master, as it is for automatic indexes, hence the
    // optional.
    auto [type, name, sql] = QX_TRY(in_context(statement.read_row<std::string, std::string, std::optional<std::string>>(),
                                               "failed to decode Structured Folder schema"));
    objects.push_back(SchemaObject{std::move(type), std::move(name), std::move(sql)});
  }
  return objects;
}

// Checks two things: each presentation-write operation has its checkpoint and the reverse, and the
// pending ID in presentation_coordination names the one unfinished operation.
StructuredResult<void> verify_presentation_operation_pairing(sqlite::Database& db,
                                                             const std::optional<std::string>& pending_operation_id) {
  // Adds the operations without a checkpoint to the checkpoints without a fitting operation; two
  // operations with one checkpoint between them give 1. Finished operations count too, so deleting
  // only the checkpoint of a completed write makes the bundle fail. The schema's trigger guards
  // just the insertion of checkpoints, which leaves the other direction to this query.
  auto [unpaired] = QX_TRY(in_context(
      db.query_row<std::int64_t>(
          "SELECT (SELECT COUNT(*) FROM workspace_operations AS o WHERE o.kind = 'presentation-write'"
          " AND NOT EXISTS (SELECT 1 FROM presentation_write_checkpoints AS c WHERE c.operation_id = o.operation_id))"
          " + (SELECT COUNT(*) FROM presentation_write_checkpoints AS c WHERE NOT EXISTS (SELECT 1 FROM"
          " workspace_operations AS o WHERE o.operation_id = c.operation_id AND o.kind = 'presentation-write'))"),
      "failed to verify presentation operation checkpoints"));
  if (unpaired > 0) return invalid_message_error("presentation operations and checkpoints are not paired exactly");

  // MIN over no rows is NULL, hence the optional. When the count is 1, the minimum is the ID of
  // that single operation, so one query gives both values needed below.
  auto [pending, smallest] = QX_TRY(in_context(
      db.query_row<std::int64_t, std::optional<std::string>>(
          "SELECT COUNT(*), MIN(o.operation_id) FROM workspace_operations AS o"
          " JOIN presentation_write_checkpoints AS c ON c.operation_id = o.operation_id"
          " WHERE o.kind = 'presentation-write' AND o.terminal_state IS NULL"),
      "failed to verify pending presentation operation"));
  if (pending_operation_id) {
    if (pending == 1 && smallest == pending_operation_id) {
      auto parsed = parse_uuid(*pending_operation_id);
      if (!parsed) return invalid_message_error("malformed pending presentation operation ID: " + parsed.error());
      return {};
    }
  } else if (pending == 0) {
    return {};
  }
  // Reached when an ID is recorded but no operation, several, or a different one is unfinished,
  // and when none is recorded although one is unfinished.
  return invalid_message_error("presentation coordination disagrees with its incomplete operation");
}

// The label only names the field in the message. The nil UUID is not singled out here;
// check_structured_folder_state tests for it afterwards.
StructuredResult<Uuid> parse_labelled_uuid(std::string_view label, std::string_view text) {
  auto parsed = parse_uuid(text);
  if (!parsed) return invalid_message_error(fmt::format("malformed {}: {}", label, parsed.error()));
  return *parsed;
}

// Wall-clock time, which can step back when the system clock is set. Callers that store it as
// updated_at_unix_ms must still satisfy the schema's rule that it is not below created_at_unix_ms.
std::uint64_t unix_now_ms() {
  struct timespec now {};
  // A failed read or a clock set before 1970 gives 0, the lowest time the schema accepts. This
  // also makes the cast of tv_sec to unsigned below valid.
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  std::uint64_t ms = 0;
  // Nanoseconds are cut down to whole milliseconds: 1700000000 s and 123456789 ns give
  // 1700000000123. If either step overflows, the result is the largest value and does not wrap to
  // a small one.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(now.tv_sec), std::uint64_t{1000}, &ms) ||
      __builtin_add_overflow(ms, static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000, &ms)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return ms;
}

}  // namespace quorex::folder_store::structured
