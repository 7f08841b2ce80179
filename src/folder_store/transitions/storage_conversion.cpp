/*
 * Moves a structured bundle between the folder's own ".quorex" and the profile's "workspaces"
 * directory, and points the folder's binding at the new place. The bundle is copied to a staging
 * directory and renamed into position, the source is renamed aside, and one transaction then
 * switches the binding; the old bundle is deleted last. A journal row opened before the copy
 * records both paths, so that recovery can finish or undo an interrupted run. Until the switch
 * commits, the old bundle still exists, so undoing takes only renames and the deletion of what
 * this run created.
 */
#include <system_error>

#include "core/sqlite/transaction.h"
#include "folder_store/bundle_registration.h"
#include "folder_store/structured/bundle_durability.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/bundle_tree.h"
#include "folder_store/transitions/transition_journal.h"
#include "folder_store/transitions/transition_steps.h"

namespace quorex::folder_store::transitions {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKind = "convert-storage";

ProfileStoreError invalid(std::string message) { return ProfileStoreError::invalid(std::move(message)); }

// The binding and the profile revision change in one transaction. The operation ID stored in the
// binding is the commit mark: recovery searches folder_bindings for it to choose between finishing
// and undoing, so the update must keep writing it. The caller passes the generation the binding
// already had.
ProfileResult<void> convert_storage_switch(sqlite::Database& db, const Uuid& folder_id, const std::string& authority,
                                           const std::string& locator, const Uuid& generation, const Uuid& operation_id,
                                           std::uint64_t now) {
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  auto tx = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Structured Folder convert switch"));
  QX_TRY(with_context(db.run("UPDATE folder_bindings SET authority_kind = ?2, bundle_locator = ?3,"
                             " bundle_generation = ?4, transition_operation_id = ?5 WHERE folder_id = ?1",
                             folder_id.to_string(), authority, locator, generation.to_string(),
                             operation_id.to_string()),
                      "failed to update Structured Folder binding"));
  QX_TRY_VOID(advance_profile_commit_revision(db, at));
  return with_context(tx.commit(), "failed to commit Structured Folder convert switch");
}

// Reads the bundle's identity, opens it with the integrity check and closes it again.
ProfileResult<structured::StructuredFolderIntegrity> verified_identity(const fs::path& root) {
  QX_TRY_VOID(to_profile_result(structured::check_structured_folder_identity(root)));
  auto opened = QX_TRY(to_profile_result(structured::open_structured_folder_database(root)));
  return opened.integrity;
}

}  // namespace

ProfileResult<FolderTransitionOutcome> convert_storage(ProfileStore& profile, std::string_view path,
                                                       const ConvertStorageRequest& request, std::uint64_t now) {
  sqlite::Database& db = profile.connection;
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(db, resolved.normalized_path));
  if (lookup.kind != FolderBindingKind::Structured) {
    return tl::unexpected(invalid("Only a Structured Folder can convert storage"));
  }
  const StructuredBinding binding = *lookup.structured;
  const fs::path source = QX_TRY(structured_bundle_root(profile.home_path, resolved.normalized_path, binding));
  // True when the folder already has the requested storage: to_portable true with is_local()
  // false, or to_portable false with is_local() true. The nil operation ID in the outcome shows
  // that nothing was journalled or moved.
  if (request.to_portable != binding.is_local()) {
    return FolderTransitionOutcome{resolved.normalized_path, source.string(), {}, binding.folder_id, Uuid{},
                                   binding.is_local() ? StorageMode::Local : StorageMode::Portable};
  }

  const Uuid operation_id = Uuid::random_v4();
  // Checked before the journal row exists, so a mismatched or unreadable source returns without
  // leaving an open operation.
  const auto source_identity = QX_TRY(verified_identity(source));
  if (source_identity.folder_id != binding.folder_id) {
    return tl::unexpected(invalid("Structured Folder binding disagrees with bundle identity"));
  }
  const std::string id = binding.folder_id.to_string();
  fs::path destination;
  std::string authority;
  std::string locator;
  if (request.to_portable) {
    destination = fs::path(resolved.normalized_path) / ".quorex";
    authority = "structured-portable";
    // The locator is stored relative, while the destination is absolute. Both must name the same
    // place, here and in the local branch.
    locator = ".quorex";
  } else {
    std::error_code error;
    fs::create_directories(profile.home_path / "workspaces", error);
    if (error) return tl::unexpected(ProfileStoreError::io("failed to prepare local Structured Folder root", error));
    destination = profile.home_path / "workspaces" / id;
    authority = "structured-local";
    locator = "workspaces/" + id;
  }

  // Recovery reads "from", "to" and "folderId" back by these names, and accepts only paths ending
  // in ".quorex" or a Folder ID directly under "workspaces".
  json::Value payload = {{"authority", authority}, {"folderId", id}, {"from", source.string()},
                         {"to", destination.string()}};
  QX_TRY_VOID(begin_folder_transition_operation(db, operation_id, kKind, "staged", payload, binding.folder_id, now));
  QX_TRY_VOID(checkpoint(kKind, "begun"));

  // Tells the undo paths whether the destination is this run's copy. An adopted bundle was there
  // before and must survive a failure.
  bool created_destination = false;
  if (!entry_exists(destination)) {
    const fs::path parent = destination.parent_path();
    if (parent.empty()) return tl::unexpected(invalid("Structured Folder destination has no parent"));
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return tl::unexpected(ProfileStoreError::io("failed to prepare Structured Folder destination", error));
    // The copy is built under a side name, so the destination name never shows a half-copied
    // bundle. Recovery finds leftovers by this same ".stage-" suffix.
    const fs::path staging = side_directory(destination, ".stage-");
    auto staged = copy_structured_folder_bundle(source, staging).and_then([&] {
      return to_profile_result(structured::check_structured_folder_identity(staging));
    });
    if (staged) {
      // A stop at a checkpoint returns without cleanup or finalizing: the row stays open and the
      // staged copy stays on disk for recovery to settle.
      if (auto stopped = checkpoint(kKind, "copied"); !stopped) return tl::unexpected(std::move(stopped).error());
      if (std::error_code moved = move_bundle_directory(staging, destination)) {
        staged = tl::unexpected(ProfileStoreError::io("failed to publish converted Structured Folder bundle", moved));
      } else if (auto synced = to_profile_result(structured::sync_bundle_parents(staging, destination)); !synced) {
        // The rename is taken back so that the shared failure branch below, which deletes only the
        // staging directory, also removes this copy.
        move_bundle_directory(destination, staging);
        staged = tl::unexpected(std::move(synced).error());
      }
    }
    if (!staged) {
      remove_bundle_tree(staging);
      return tl::unexpected(finalize_failed(db, operation_id, now, std::move(staged).error()));
    }
    created_destination = true;
    QX_TRY_VOID(checkpoint(kKind, "published"));
  } else {
    // A bundle already at the destination is adopted without copying when its Folder ID matches
    // the source's; with a different ID the operation fails and both bundles stay where they are.
    const auto existing = QX_TRY(verified_identity(destination));
    if (existing.folder_id != source_identity.folder_id) {
      return tl::unexpected(finalize_failed(
          db, operation_id, now, invalid("Cannot adopt an existing Structured Folder bundle with a different Folder ID")));
    }
  }

  const fs::path source_parent = source.parent_path();
  if (source_parent.empty()) return tl::unexpected(invalid("Structured Folder source has no parent"));
  // The source is renamed rather than deleted, so it can return with one rename if the switch
  // fails. Recovery looks for the ".retired-" suffix beside the original path.
  const fs::path retired = side_directory(source, ".retired-");
  if (std::error_code moved = move_bundle_directory(source, retired)) {
    if (created_destination) remove_bundle_tree(destination);
    return tl::unexpected(finalize_failed(
        db, operation_id, now, ProfileStoreError::io("failed to retire previous Structured Folder bundle", moved)));
  }
  // Both renames are on disk before the switch names the destination.
  if (auto synced = to_profile_result(structured::sync_bundle_parents(source, retired)); !synced) {
    move_bundle_directory(retired, source);
    if (created_destination) remove_bundle_tree(destination);
    return tl::unexpected(finalize_failed(db, operation_id, now, std::move(synced).error()));
  }
  QX_TRY_VOID(checkpoint(kKind, "retired"));

  // An error returned here leaves the source retired and the row open. No binding carries the
  // operation ID yet, so recovery treats the run as not committed and moves the source back.
  QX_TRY_VOID(advance_folder_transition_operation(db, operation_id, now));
  if (auto switched = convert_storage_switch(db, binding.folder_id, authority, locator, binding.bundle_generation,
                                             operation_id, now);
      !switched) {
    // The source goes back before the new copy is deleted, so a complete bundle exists at each
    // moment of the undo.
    move_bundle_directory(retired, source);
    if (created_destination) remove_bundle_tree(destination);
    return tl::unexpected(finalize_failed(db, operation_id, now, std::move(switched).error()));
  }
  QX_TRY_VOID(checkpoint(kKind, "switched"));

  // Only after the commit may the old bundle go, since the binding now names the destination. The
  // row is finalized after this deletion, so an interruption in between still leaves it open for
  // recovery.
  remove_bundle_tree(retired);
  QX_TRY_VOID(checkpoint(kKind, "cleaned"));
  QX_TRY_VOID(finalize_folder_transition_operation(db, operation_id, "completed", now));
  return FolderTransitionOutcome{resolved.normalized_path, canonical_text(destination), {}, binding.folder_id,
                                 operation_id, request.to_portable ? StorageMode::Portable : StorageMode::Local};
}

}  // namespace quorex::folder_store::transitions
