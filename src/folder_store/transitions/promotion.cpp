/*
 * Turns a folder into a Structured Folder whose bundle lies in the `workspaces` directory of the
 * home folder. promote_structured_local checks the path, settles the Folder ID, opens a journal
 * entry and has the bundle database created; promote_structured_local_switch then points the
 * profile at it in one transaction. The bundle has to be complete before the switch, since the
 * profile names it from the commit on. When creation or the switch returns an error, the bundle is
 * removed and the operation is closed as failed.
 */
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/sqlite/transaction.h"
#include "folder_store/bundle_registration.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/bundle_tree.h"
#include "folder_store/transitions/transition_journal.h"
#include "folder_store/transitions/transition_steps.h"

namespace quorex::folder_store::transitions {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKind = "promote-structured-local";

ProfileStoreError invalid(std::string message) { return ProfileStoreError::invalid(std::move(message)); }

// promote_structured_local fills this by position. The three Uuid fields stand next to each other,
// so changing their order still compiles but stores the wrong values.
struct PromoteSwitch {
  std::string normalized_path;
  std::string display_path;
  Uuid folder_id;
  Uuid store_generation;
  Uuid operation_id;
  std::string locator;
  bool had_profile_presentation = false;
};

ProfileResult<void> promote_structured_local_switch(sqlite::Database& db, const PromoteSwitch& s, std::uint64_t now) {
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  auto tx = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Structured Folder promotion switch"));
  const std::string id = s.folder_id.to_string();
  // The header settings have already gone into the new bundle by now. Deleting the row inside the
  // transaction ties its loss to the commit of the new binding.
  if (s.had_profile_presentation) {
    QX_TRY(with_context(db.run("DELETE FROM folder_presentations WHERE folder_id = ?1", id),
                        "failed to clear profile presentation before promotion"));
  }
  // Separates a folder the profile already knows, where only the binding is switched, from a new
  // one, which needs a folder, a location and a binding row.
  auto exists = db.query_row<std::int64_t>("SELECT 1 FROM folders WHERE folder_id = ?1", id);
  if (!exists && !exists.error().is_no_rows()) {
    return tl::unexpected(ProfileStoreError::sqlite("failed to check Folder existence", std::move(exists).error()));
  }
  if (exists) {
    QX_TRY(with_context(db.run("UPDATE folder_bindings SET authority_kind = 'structured-local', bundle_locator = ?2,"
                               " bundle_generation = ?3, transition_operation_id = ?4 WHERE folder_id = ?1",
                               id, s.locator, s.store_generation.to_string(), s.operation_id.to_string()),
                        "failed to switch promoted Structured Folder binding"));
  } else {
    constexpr const char* kContext = "failed to materialize promoted Structured Folder";
    QX_TRY(with_context(db.run("INSERT INTO folders (folder_id, lifecycle, entity_revision, created_at_unix_ms,"
                               " updated_at_unix_ms) VALUES (?1, 'active', 1, ?2, ?2)",
                               id, at),
                        kContext));
    // The identity is read from the folder on disk and passed to release_stale_platform_identity
    // before the new location row is inserted with the same two values.
    PlatformIdentity identity = read_platform_identity(s.normalized_path);
    QX_TRY_VOID(release_stale_platform_identity(db, identity, id));
    QX_TRY(with_context(
        db.run("INSERT INTO folder_locations (location_id, folder_id, normalized_path, display_path, volume_id,"
               " platform_file_id, location_state, availability, first_observed_at_unix_ms,"
               " last_observed_at_unix_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'current', 'available', ?7, ?7)",
               Uuid::random_v4().to_string(), id, s.normalized_path, s.display_path, identity.volume_id,
               identity.platform_file_id, at),
        kContext));
    QX_TRY(with_context(db.run("INSERT INTO folder_bindings (folder_id, authority_kind, bundle_locator,"
                               " bundle_generation, transition_operation_id)"
                               " VALUES (?1, 'structured-local', ?2, ?3, ?4)",
                               id, s.locator, s.store_generation.to_string(), s.operation_id.to_string()),
                        kContext));
  }
  // Advanced inside the transaction, so the revision moves only together with the rows changed
  // above.
  QX_TRY_VOID(advance_profile_commit_revision(db, at));
  return with_context(tx.commit(), "failed to commit Structured Folder promotion switch");
}

// The header settings of a stored profile presentation; none when there is none.
ProfileResult<std::optional<std::pair<bool, bool>>> profile_header(const ProfileConfiguredBinding& binding) {
  if (!binding.presentation_json) return std::nullopt;
  auto document = workspace::read_folder_presentation_document(*binding.presentation_json);
  // A stored presentation that cannot be read ends the promotion, and does so before the journal
  // entry or a directory is made, so its settings are not silently dropped.
  if (!document) return tl::unexpected(invalid("Folder presentation document is invalid: " + document.error()));
  // The order is fileHidden, then pageHidden. Both are bool, so a swap would go unnoticed by the
  // compiler.
  return std::make_pair(document->folderHeader.fileHidden, document->folderHeader.pageHidden);
}

}  // namespace

ProfileResult<FolderTransitionOutcome> promote_structured_local(ProfileStore& profile, std::string_view path,
                                                                const PromoteStructuredLocalRequest& request,
                                                                std::uint64_t now) {
  sqlite::Database& db = profile.connection;
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  // Tested on the resolved path, not on the text the user gave.
  if (is_trash_path(resolved.normalized_path)) {
    return tl::unexpected(invalid("A folder in the system Trash cannot become a Workspace Folder"));
  }
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(db, resolved.normalized_path));
  if (lookup.kind == FolderBindingKind::Structured) {
    return tl::unexpected(invalid("Directory is already a Structured Folder"));
  }
  // A configured folder keeps its own ID; otherwise the requested one is taken, and without a
  // request a random one is made. The nil value lasts only until the branches below have run.
  Uuid folder_id = request.requested_folder_id.value_or(Uuid{});
  std::optional<std::pair<bool, bool>> header;
  bool had_presentation = false;
  if (lookup.kind == FolderBindingKind::ProfileConfigured) {
    const ProfileConfiguredBinding& configured = *lookup.profile_configured;
    // Asking for the ID that the folder already has is accepted; only a different one is refused.
    if (request.requested_folder_id && *request.requested_folder_id != configured.folder_id) {
      return tl::unexpected(invalid("Cannot override Folder ID of an existing Configured Folder"));
    }
    folder_id = configured.folder_id;
    header = QX_TRY(profile_header(configured));
    had_presentation = configured.presentation_json.has_value();
  } else if (!request.requested_folder_id) {
    folder_id = Uuid::random_v4();
  }

  const Uuid operation_id = Uuid::random_v4();
  const Uuid store_generation = Uuid::random_v4();
  const fs::path root = profile.home_path / "workspaces";
  {
    // create_directories does not treat an existing directory as an error, so `error` alone
    // decides.
    std::error_code error;
    fs::create_directories(root, error);
    if (error) return tl::unexpected(ProfileStoreError::io("failed to create Structured Folder storage root", error));
  }
  const std::string id = folder_id.to_string();
  const fs::path destination = root / id;
  // Has to come before the bundle is created: the failure branches below delete `destination`, and
  // without this check they could delete a bundle that was there before. Since entry_exists uses
  // lstat, even a dangling link counts as taken.
  if (entry_exists(destination)) return tl::unexpected(ProfileStoreError::already_exists(destination));
  // Relative to home_path: the bundle at home_path/workspaces/<id> is stored as "workspaces/<id>".
  const std::string locator = "workspaces/" + id;

  json::Value payload = {{"bundleLocator", locator}, {"folderId", id}, {"rootPath", resolved.normalized_path}};
  QX_TRY_VOID(begin_folder_transition_operation(db, operation_id, kKind, "staged", payload, folder_id, now));
  QX_TRY_VOID(checkpoint(kKind, "begun"));

  // Lies beside the destination in the same directory. The random UUID keeps a leftover of an
  // earlier attempt for the same folder from making mkdir fail.
  const fs::path staging = root / ("." + id + ".tmp-" + Uuid::random_v4().to_string());
  if (::mkdir(staging.c_str(), 0755) != 0) {
    return tl::unexpected(ProfileStoreError::io("failed to create staged Structured Folder bundle",
                                                std::error_code(errno, std::system_category())));
  }
  auto created = structured::create_structured_folder_database({.saved_views = request.saved_views,
                                                                .display_name = request.display_name,
                                                                .staging_root = staging,
                                                                .folder_id = folder_id,
                                                                .store_generation = store_generation,
                                                                .created_at_unix_ms = static_cast<std::int64_t>(now),
                                                                .header = header,
                                                                .final_root = destination});
  if (!created) {
    // The bundle may be at either place when creation fails, so both are removed;
    // remove_bundle_tree takes a missing one as success.
    remove_bundle_tree(staging);
    remove_bundle_tree(destination);
    return tl::unexpected(finalize_failed(db, operation_id, now, std::move(created).error()));
  }
  QX_TRY_VOID(checkpoint(kKind, "published"));

  // Called between publishing and the switch, so the journal can tell a promotion with a finished
  // bundle from one that was still staging it.
  QX_TRY_VOID(advance_folder_transition_operation(db, operation_id, now));
  PromoteSwitch change{resolved.normalized_path, resolved.display_path, folder_id, store_generation, operation_id,
                       locator, had_presentation};
  if (auto switched = promote_structured_local_switch(db, change, now); !switched) {
    // The switch did not go through, so the published bundle has no use; it is removed before the
    // operation is closed as failed.
    remove_bundle_tree(destination);
    return tl::unexpected(finalize_failed(db, operation_id, now, std::move(switched).error()));
  }
  QX_TRY_VOID(checkpoint(kKind, "switched"));
  // The switch has found or inserted the folders row by now, so the operation can be linked to it.
  QX_TRY_VOID(link_folder_transition_operation(db, operation_id, folder_id));
  QX_TRY_VOID(finalize_folder_transition_operation(db, operation_id, "completed", now));
  // The storage root is reported with links resolved where that works. The conflict list is empty
  // because this bundle was newly created and not adopted.
  return FolderTransitionOutcome{resolved.normalized_path, canonical_text(destination), {}, folder_id, operation_id,
                                 StorageMode::Local};
}

}  // namespace quorex::folder_store::transitions
