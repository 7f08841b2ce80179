/*
 * Rewrites registered folder locations after a folder has moved on disk. relocate_folder_paths
 * brings both paths into canonical form and calls rewrite_locations under the Folder Store lock,
 * which updates the matching current rows in one transaction. The root index is rebuilt once the
 * lock is free. The old path may no longer exist while the new one must, so each end has its own
 * resolver.
 */
#include "folder_store/folder_relocation.h"

#include <tuple>
#include <vector>

#include "core/sqlite/transaction.h"
#include "folder_store/bundle_registration.h"
#include "folder_store/folder_registry.h"

namespace quorex::folder_store {

namespace {

constexpr char kSeparator = '/';

// A copy of one matching row, held so that reading is finished before the updates begin.
struct Candidate {
  std::string location_id;
  std::string folder_id;
  std::string normalized_path;
  std::string display_path;
};

// The separator test keeps siblings out: "/a/bc" starts with "/a/b" but does not lie under it.
bool lies_at_or_under(std::string_view path, std::string_view prefix) {
  if (path == prefix) return true;
  return path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == kSeparator;
}

ProfileResult<void> rewrite_locations(sqlite::Database& db, const std::string& old_path,
                                      const ResolvedFolderPath& target, std::int64_t now) {
  auto transaction =
      QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Folder path relocation"));
  auto statement = QX_TRY(with_context(db.prepare("SELECT location_id, folder_id, normalized_path, display_path"
                                                  " FROM folder_locations WHERE location_state = 'current'"),
                                       "failed to prepare Folder path relocation"));
  // Filtered here rather than with LIKE or GLOB, whose wildcards the old path may contain.
  std::vector<Candidate> candidates;
  while (QX_TRY(with_context(statement.step(), "failed to read Folder locations for relocation"))) {
    auto row = QX_TRY(with_context(statement.read_row<std::string, std::string, std::string, std::string>(),
                                   "failed to decode Folder locations for relocation"));
    if (!lies_at_or_under(std::get<2>(row), old_path)) continue;
    candidates.push_back({std::move(std::get<0>(row)), std::move(std::get<1>(row)), std::move(std::get<2>(row)),
                          std::move(std::get<3>(row))});
  }
  // Drops the SELECT before the loop below updates the table it was reading.
  statement = {};

  for (const Candidate& candidate : candidates) {
    auto normalized = rewrite_path_prefix(candidate.normalized_path, old_path, target.normalized_path);
    // Candidates already passed the same prefix test in lies_at_or_under, so this is reached only
    // if the two tests come to differ. Returning here skips the commit.
    if (!normalized) return tl::unexpected(ProfileStoreError::invalid("Folder location escaped its relocation prefix"));
    // The display path may be spelled differently and lie outside the old prefix; the new
    // normalized path then takes its place.
    std::string display =
        rewrite_path_prefix(candidate.display_path, old_path, target.display_path).value_or(*normalized);
    PlatformIdentity identity = read_platform_identity(*normalized);
    // Comes before the UPDATE that writes this same identity to the candidate's row.
    QX_TRY_VOID(release_stale_platform_identity(db, identity, candidate.folder_id));
    // COALESCE keeps the stored identity when the new path could not be read. MAX keeps the
    // observation time from going backwards: with 500 stored and 400 passed in, 500 stays.
    QX_TRY(with_context(
        db.run("UPDATE folder_locations SET normalized_path = ?2, display_path = ?3,"
               " volume_id = COALESCE(?4, volume_id), platform_file_id = COALESCE(?5, platform_file_id),"
               " last_observed_at_unix_ms = MAX(last_observed_at_unix_ms, ?6)"
               " WHERE location_id = ?1 AND location_state = 'current' AND folder_id = ?7",
               candidate.location_id, *normalized, display, identity.volume_id, identity.platform_file_id, now,
               candidate.folder_id),
        "failed to rewrite Folder location path"));
  }
  return with_context(transaction.commit(), "failed to commit Folder path relocation");
}

}  // namespace

std::optional<std::string> rewrite_path_prefix(std::string_view path, std::string_view old_prefix,
                                               std::string_view new_prefix) {
  if (path == old_prefix) return std::string(new_prefix);
  if (path.size() > old_prefix.size() && path.starts_with(old_prefix) && path[old_prefix.size()] == kSeparator) {
    std::string rewritten(new_prefix);
    rewritten += kSeparator;
    // Skips the old separator, as one was just added. Moving "/a/b/c" from "/a/b" to "/x" gives
    // "/x/c".
    rewritten += path.substr(old_prefix.size() + 1);
    return rewritten;
  }
  return std::nullopt;
}

ProfileResult<void> relocate_folder_paths(const FolderStore& store, std::string_view old_path,
                                          std::string_view new_path, std::uint64_t now) {
  QX_TRY_VOID(with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    std::string old_key = QX_TRY(resolve_moved_folder_path(old_path));
    ResolvedFolderPath target = QX_TRY(resolve_folder_path(new_path));
    // Both ends name the same folder, so no row is touched; the index is still rebuilt below.
    if (old_key == target.normalized_path) return {};
    // SQLite integers are signed 64-bit, so the range is checked before the cast to keep a large
    // value from turning negative.
    if (now > static_cast<std::uint64_t>(INT64_MAX)) {
      return tl::unexpected(ProfileStoreError::invalid("Folder relocate timestamp exceeds SQLite range"));
    }
    return rewrite_locations(profile.connection, old_key, target, static_cast<std::int64_t>(now));
  }));
  return rebuild_structured_root_index(store);
}

}  // namespace quorex::folder_store
