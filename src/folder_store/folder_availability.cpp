/*
 * Switches the availability of a folder's current location and raises the profile revision in the
 * same transaction when a row really changed. The overload that takes a FolderStore only enters
 * the store and calls the other one, so both follow the same steps.
 */
#include "folder_store/folder_availability.h"

#include <limits>

#include "core/sqlite/transaction.h"
#include "folder_store/folder_registry.h"

namespace quorex::folder_store {

ProfileResult<void> set_folder_availability(ProfileStore& profile, std::string_view path, bool available,
                                            std::uint64_t observed_at_ms) {
  std::string normalized = QX_TRY(resolve_moved_folder_path(path));
  // SQLite integers are signed 64-bit, so a time above 9223372036854775807 is refused before a
  // transaction begins.
  if (observed_at_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return tl::unexpected(ProfileStoreError::invalid("Folder availability timestamp exceeds SQLite range"));
  }
  auto& db = profile.connection;
  auto tx = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Folder availability transition"));
  const char* value = available ? "available" : "unavailable";
  // The test on availability makes a repeated report match no row: a folder already unavailable
  // and reported so again gives changed = 0, and its observation time and the revision stay as
  // they were. A path with no current location also matches nothing and still succeeds.
  auto changed = QX_TRY(with_context(
      db.run("UPDATE folder_locations SET availability = ?2,"
             " last_observed_at_unix_ms = max(last_observed_at_unix_ms, ?3)"
             " WHERE normalized_path = ?1 AND location_state = 'current' AND availability <> ?2",
             normalized, value, observed_at_ms),
      "failed to update Folder availability"));
  if (changed > 0) {
    QX_TRY(with_context(db.run("UPDATE profile_state SET commit_revision = commit_revision + 1,"
                               " updated_at_unix_ms = max(updated_at_unix_ms, ?1) WHERE singleton = 1",
                               observed_at_ms),
                        "failed to advance Folder availability revision"));
  }
  return with_context(tx.commit(), "failed to commit Folder availability transition");
}

ProfileResult<void> set_folder_availability(const FolderStore& store, std::string_view path, bool available,
                                            std::uint64_t observed_at_ms) {
  return with_profile_store(store, [&](ProfileStore& profile) {
    return set_folder_availability(profile, path, available, observed_at_ms);
  });
}

}  // namespace quorex::folder_store
