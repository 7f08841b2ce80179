#include "folder_store/profile_migration.h"

#include <string>

#include "core/sqlite/transaction.h"
#include "folder_store/profile_schema.h"

namespace quorex::folder_store {

namespace {

// The new definitions are the compiled-in statements themselves (no rename of a scratch
// table), so a migrated file stores the same schema text as a new one and verifies.
const std::string& v3_migration_script() {
  static const std::string script =
      "CREATE TEMP TABLE profile_v2_folders AS\r\n"
      "  SELECT folder_id, lifecycle, entity_revision, created_at_unix_ms, updated_at_unix_ms FROM main.folders;\r\n"
      "DROP TABLE main.folders;\r\n" +
      std::string(profile_schema_statement("folders")) +
      ";\r\n"
      "INSERT INTO main.folders\r\n"
      "  (folder_id, lifecycle, developer_hidden, entity_revision, created_at_unix_ms, updated_at_unix_ms)\r\n"
      "  SELECT folder_id, lifecycle, 0, entity_revision, created_at_unix_ms, updated_at_unix_ms\r\n"
      "  FROM temp.profile_v2_folders;\r\n"
      "DROP TABLE temp.profile_v2_folders;\r\n" +
      std::string(profile_schema_statement("network_bookmarks")) + ";\r\n" +
      std::string(profile_schema_statement("network_bookmarks_by_label")) +
      ";\r\n"
      "UPDATE main.profile_state SET schema_version = 3 WHERE singleton = 1;\r\n";
  return script;
}

ProfileResult<void> migrate_in_transaction(sqlite::Database& db) {
  auto transaction = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin profile schema v3 migrate"));
  QX_TRY_VOID(with_context(db.execute(v3_migration_script()), "failed to apply profile schema v3 migrate"));
  QX_TRY_VOID(with_context(db.set_user_version(kProfileSchemaVersion), "failed to checkpoint profile schema v3"));
  QX_TRY_VOID(with_context(transaction.commit(), "failed to commit profile schema v3 migrate"));
  return {};
}

}  // namespace

ProfileResult<void> migrate_profile_store_v2_to_v3(sqlite::Database& db) {
  QX_TRY_VOID(with_context(db.set_foreign_keys(false), "failed to disable foreign keys"));
  // Dropping `folders` with enforcement on would cascade into every location, binding and
  // presentation; SQLite ignores the pragma inside a transaction, so make sure it took.
  auto enforced = with_context(db.foreign_keys(), "failed to read foreign-key policy");
  if (!enforced || *enforced) {
    (void)db.set_foreign_keys(true);
    if (!enforced) return tl::unexpected(std::move(enforced).error());
    return tl::unexpected(ProfileStoreError::invalid("foreign-key enforcement could not be suspended for migration"));
  }
  auto migrated = migrate_in_transaction(db);
  auto restored = with_context(db.set_foreign_keys(true), "failed to enable foreign keys");
  if (!migrated) return migrated;
  return restored;
}

}  // namespace quorex::folder_store
