/*
 * Creates, opens and configures the profile database file. Creation reserves the path with an
 * empty file, opens that file, configures the connection, writes schema and first rows in one
 * transaction and verifies the result; if a step after the reservation fails, the files are
 * removed again. Opening goes through the same configuration and verification, with a migration
 * between them when the file has the older schema version. Configuration has to come before either
 * writes, since SQLite ignores a change of foreign key enforcement inside a transaction.
 */
#include "folder_store/profile_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>

#include "core/sqlite/transaction.h"
#include "folder_store/profile_migration.h"
#include "folder_store/profile_schema.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kBusyTimeout{5000};

// SQLite reports the mode as text; letter case is ignored, so "wal" and "WAL" both match.
bool is_wal(std::string_view mode) {
  return mode.size() == 3 && std::tolower(static_cast<unsigned char>(mode[0])) == 'w' &&
         std::tolower(static_cast<unsigned char>(mode[1])) == 'a' &&
         std::tolower(static_cast<unsigned char>(mode[2])) == 'l';
}

// O_EXCL makes the existence check and the creation one atomic step, so of two creators racing for
// a path only one gets it and the other receives already_exists. The empty file left behind is a
// valid empty database to SQLite, which lets the later open run with create off.
ProfileResult<void> reserve_path(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return tl::unexpected(ProfileStoreError::already_exists(path));
    return tl::unexpected(
        ProfileStoreError::io("failed to reserve profile store path", std::error_code(errno, std::generic_category())));
  }
  ::close(fd);
  // Done only once the path is owned, so companions of a store that exists are not touched. If it
  // fails, the reservation is withdrawn, or the next attempt would stop at already_exists.
  if (auto cleared = sqlite::remove_stale_database_files(path); !cleared) {
    std::error_code ignored;
    fs::remove(path, ignored);
    return tl::unexpected(ProfileStoreError::io("failed to remove stale " + cleared.error().path.string(), cleared.error().error));
  }
  return {};
}

// The schema, the seeded rows, the application id and the user version are committed together,
// since SQLite keeps both numbers in the database header and writes them transactionally. An early
// return leaves the transaction uncommitted.
ProfileResult<void> write_new_schema(sqlite::Database& db, const ProfileStoreSeed& seed) {
  auto transaction = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin profile schema transaction"));
  QX_TRY_VOID(with_context(db.execute(profile_schema_sql()), "failed to apply profile schema snapshot"));
  // A negative creation time is refused here: -1 becomes 18446744073709551615 in the cast, which
  // is above the limit that seed_global_property_slots checks.
  QX_TRY_VOID(seed_global_property_slots(db, static_cast<std::uint64_t>(seed.created_at_unix_ms)));
  // The store generation is drawn afresh for each created file, while the profile id comes from
  // the seed.
  QX_TRY_VOID(with_context(
      db.run("INSERT INTO profile_state (singleton, profile_id, store_generation, schema_version, profile_epoch,"
             " commit_revision, outbox_retention_floor, created_at_unix_ms, updated_at_unix_ms)"
             " VALUES (1, ?1, ?2, ?3, ?4, 0, 0, ?5, ?5)",
             seed.profile_id.to_string(), Uuid::random_v4().to_string(), kProfileSchemaVersion, seed.profile_epoch,
             seed.created_at_unix_ms),
      "failed to initialize profile state"));
  QX_TRY_VOID(with_context(db.set_application_id(kProfileApplicationId), "failed to identify profile database"));
  QX_TRY_VOID(with_context(db.set_user_version(kProfileSchemaVersion), "failed to checkpoint profile schema version"));
  QX_TRY_VOID(with_context(transaction.commit(), "failed to commit profile schema snapshot"));
  return {};
}

// Everything of a creation after the reservation; its failure leaves the caller to clean up
// once the connection (and any open transaction) is gone.
ProfileResult<sqlite::Database> populate_reserved_store(const fs::path& path, const ProfileStoreSeed& seed) {
  auto db = QX_TRY(with_context(
      sqlite::Database::open(path, {.create = false, .threading = sqlite::Threading::MultiThread}),
      "failed to create profile store"));
  QX_TRY_VOID(configure_profile_connection(db));
  QX_TRY_VOID(write_new_schema(db, seed));
  QX_TRY(verify_profile_store(db));
  return db;
}

}  // namespace

ProfileStoreSeed new_profile_store_seed() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ProfileStoreSeed{Uuid::random_v4(), now < 0 ? 0 : now, kCurrentProfileEpoch};
}

fs::path profile_database_path(const fs::path& home) { return home / "data" / "profile.db"; }

ProfileResult<sqlite::Database> create_profile_store(const fs::path& path, const ProfileStoreSeed& seed) {
  // A bare file name such as "profile.db" has no parent, and there is no directory to create.
  if (path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return tl::unexpected(ProfileStoreError::io("failed to create profile store directory", error));
  }
  QX_TRY_VOID(reserve_path(path));
  auto created = populate_reserved_store(path, seed);
  // Reached only after this call reserved the path, so a file that was there before is never
  // deleted. The connection is local to populate_reserved_store and already closed on failure.
  if (!created) remove_profile_store_files(path);
  return created;
}

ProfileResult<sqlite::Database> open_profile_store(const fs::path& path) {
  std::error_code error;
  // Gives a missing file its own error; other status failures go on to the open call, which
  // reports them.
  if (fs::status(path, error).type() == fs::file_type::not_found) {
    return tl::unexpected(ProfileStoreError::does_not_exist(path));
  }
  auto db = QX_TRY(with_context(
      sqlite::Database::open(path, {.create = false, .threading = sqlite::Threading::MultiThread}),
      "failed to open profile store"));
  QX_TRY_VOID(configure_profile_connection(db));
  std::int32_t version = QX_TRY(with_context(db.user_version(), "failed to read profile schema version"));
  // Must precede verification, which checks the version and schema. Any other version goes to
  // verification unmigrated.
  if (version == kMigratableProfileSchemaVersion) QX_TRY_VOID(migrate_profile_store_v2_to_v3(db));
  QX_TRY(verify_profile_store(db));
  return db;
}

ProfileResult<void> configure_profile_connection(sqlite::Database& db) {
  QX_TRY_VOID(with_context(db.set_foreign_keys(true), "failed to enable foreign keys"));
  // The schema's JSON checks need a SQLite whose JSON functions may run in an untrusted schema.
  if (sqlite::json_functions_allowed_in_untrusted_schema()) {
    QX_TRY_VOID(with_context(db.set_pragma("trusted_schema", "OFF"), "failed to disable trusted schema"));
  }
  QX_TRY_VOID(with_context(db.set_pragma("recursive_triggers", "ON"), "failed to enable recursive triggers"));
  // Set before the journal mode is read or switched, so that a lock met there can be waited for.
  QX_TRY_VOID(with_context(db.set_busy_timeout(kBusyTimeout), "failed to configure busy timeout"));
  std::string mode = QX_TRY(with_context(db.journal_mode(), "failed to read profile journal mode"));
  // WAL mode is persistent in the file, so a store that already has it skips the switch.
  if (!is_wal(mode)) {
    QX_TRY_VOID(with_context(db.set_journal_mode("WAL"), "failed to enable WAL journal mode"));
  }
  QX_TRY_VOID(with_context(db.set_pragma("synchronous", "FULL"), "failed to configure durable synchronization"));
  return {};
}

void remove_profile_store_files(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  // The suffix is appended to the whole name, giving "profile.db-wal"; replacing the extension
  // would miss the companion.
  fs::remove(fs::path(path.native() + "-wal"), ignored);
  fs::remove(fs::path(path.native() + "-shm"), ignored);
}

ProfileResult<void> seed_global_property_slots(sqlite::Database& db, std::uint64_t now_unix_ms) {
  if (now_unix_ms > static_cast<std::uint64_t>(INT64_MAX)) {
    return tl::unexpected(ProfileStoreError::invalid("timestamp exceeds SQLite range"));
  }
  for (const char* slot : {"tags", "rating", "calendar"}) {
    // OR IGNORE leaves a slot that already exists as it is, with its presentation and update time,
    // so repeating the call is harmless.
    QX_TRY_VOID(with_context(db.run("INSERT OR IGNORE INTO global_property_slots (slot, presentation_json,"
                                    " updated_at_unix_ms) VALUES (?1, NULL, ?2)",
                                    slot, static_cast<std::int64_t>(now_unix_ms)),
                             "failed to seed global property slot"));
  }
  return {};
}

}  // namespace quorex::folder_store
