/*
 * Binds a bundle to the profile by writing three linked rows and then raising the profile
 * revision, so the rows and the new revision appear together. Registration revives or inserts the
 * folder row first, clears outdated file identities from other folders next, and only then inserts
 * its own location and binding. The two helpers begin no transaction and commit nothing; they
 * depend on the caller's.
 */
#include "folder_store/bundle_registration.h"

#include <limits>

#include "core/sqlite/transaction.h"
#include "folder_store/folder_registry.h"

namespace quorex::folder_store {

ProfileResult<void> advance_profile_commit_revision(sqlite::Database& profile, std::int64_t now_ms) {
  auto [revision] = QX_TRY(with_context(
      profile.query_row<std::int64_t>("SELECT commit_revision FROM profile_state WHERE singleton = 1"),
      "failed to read profile revision"));
  // The highest value is refused because revision + 1 below would overflow a signed integer; a
  // negative stored revision is refused too.
  if (revision < 0 || revision == std::numeric_limits<std::int64_t>::max()) {
    return tl::unexpected(ProfileStoreError::invalid("profile commit revision overflow"));
  }
  // max() keeps the update time from moving back: with 500 stored and now_ms at 400 it stays 500,
  // while the revision still goes up.
  QX_TRY(with_context(profile.run("UPDATE profile_state SET commit_revision = ?1,"
                                  " updated_at_unix_ms = max(updated_at_unix_ms, ?2) WHERE singleton = 1",
                                  revision + 1, now_ms),
                      "failed to advance profile commit revision"));
  return {};
}

ProfileResult<void> release_stale_platform_identity(sqlite::Database& profile, const PlatformIdentity& identity,
                                                    const std::string& folder_id) {
  // A match needs both halves of the identity, so with either one absent no other row can be
  // compared and nothing is released.
  if (!identity.volume_id || !identity.platform_file_id) return {};
  constexpr const char* kContext = "failed to release a stale Folder platform identity";
  auto holders = QX_TRY(with_context(
      profile.query_rows<std::string, std::string>(
          "SELECT location_id, normalized_path FROM folder_locations WHERE location_state = 'current'"
          " AND volume_id = ?1 AND platform_file_id = ?2 AND folder_id <> ?3",
          *identity.volume_id, *identity.platform_file_id, folder_id),
      kContext));
  for (const auto& [location_id, path] : holders) {
    // The row tells what was true when it was written, so the path is looked at again now before
    // its identity is taken away.
    PlatformIdentity seen = read_platform_identity(path);
    if (seen.volume_id == identity.volume_id && seen.platform_file_id == identity.platform_file_id) continue;
    QX_TRY(with_context(profile.run("UPDATE folder_locations SET volume_id = NULL, platform_file_id = NULL"
                                    " WHERE location_id = ?1",
                                    location_id),
                        kContext));
  }
  return {};
}

ProfileResult<void> register_structured_folder(sqlite::Database& profile, const StructuredFolderRegistration& r) {
  // Tested before the transaction begins, so a negative time never reaches the database.
  if (r.now_ms < 0) return tl::unexpected(ProfileStoreError::invalid("Folder transition timestamp exceeds SQLite range"));
  auto tx = QX_TRY(with_context(sqlite::Transaction::begin(profile), "failed to begin Structured Folder registration"));
  const std::string id = r.folder_id.to_string();
  constexpr const char* kContext = "failed to register Structured Folder binding";
  // A forgotten folder's record comes back to life: its bundle is being bound again.
  const std::int64_t revived = QX_TRY(with_context(
      profile.run("UPDATE folders SET lifecycle = 'active', updated_at_unix_ms = MAX(updated_at_unix_ms, ?2)"
                  " WHERE folder_id = ?1 AND lifecycle = 'retired'",
                  id, r.now_ms),
      kContext));
  // Zero changed rows means no retired record had this id, so a new one is inserted at entity
  // revision 1. A revived record keeps its creation time and its entity revision.
  if (revived == 0) {
    QX_TRY(with_context(profile.run("INSERT INTO folders (folder_id, lifecycle, entity_revision, created_at_unix_ms,"
                                    " updated_at_unix_ms) VALUES (?1, 'active', 1, ?2, ?2)",
                                    id, r.now_ms),
                        kContext));
  }
  PlatformIdentity identity = read_platform_identity(r.normalized_path);
  // Has to come before the location INSERT: a row of another folder that still holds this volume
  // and file id would make that INSERT fail, even if its path no longer leads there.
  QX_TRY_VOID(release_stale_platform_identity(profile, identity, id));
  QX_TRY(with_context(
      profile.run("INSERT INTO folder_locations (location_id, folder_id, normalized_path, display_path, volume_id,"
                  " platform_file_id, location_state, availability, first_observed_at_unix_ms,"
                  " last_observed_at_unix_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'current', 'available', ?7, ?7)",
                  Uuid::random_v4().to_string(), id, r.normalized_path, r.display_path, identity.volume_id,
                  identity.platform_file_id, r.now_ms),
      kContext));
  QX_TRY(with_context(profile.run("INSERT INTO folder_bindings (folder_id, authority_kind, bundle_locator,"
                                  " bundle_generation, transition_operation_id)"
                                  " VALUES (?1, 'structured-portable', '.quorex', ?2, ?3)",
                                  id, r.bundle_generation.to_string(), r.transition_operation_id.to_string()),
                      kContext));
  QX_TRY_VOID(advance_profile_commit_revision(profile, r.now_ms));
  return with_context(tx.commit(), "failed to commit Structured Folder registration");
}

}  // namespace quorex::folder_store
