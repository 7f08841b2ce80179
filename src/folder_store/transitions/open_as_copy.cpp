/*
 * Opens the portable bundle in a folder's `.quorex` directory and gives it a new identity when the
 * profile already holds its Folder ID at another path. open_as_copy reads the identity and looks
 * for the holder of that ID; with no holder, or when the holder is this very path,
 * bind_portable_structured_folder keeps the ID. Otherwise the operation is journalled, the bundle
 * is forked in a transaction of its own, and the profile registration follows. Bundle and profile
 * are separate databases with separate commits, so a failed registration runs the fork again with
 * its two sides swapped.
 */
#include <sys/stat.h>

#include "core/sqlite/transaction.h"
#include "folder_store/bundle_registration.h"
#include "folder_store/structured/bundle_schema.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/bundle_tree.h"
#include "folder_store/transitions/transition_journal.h"
#include "folder_store/transitions/transition_steps.h"

namespace quorex::folder_store::transitions {

namespace fs = std::filesystem;

namespace {

ProfileStoreError invalid(std::string message) { return ProfileStoreError::invalid(std::move(message)); }

// One guard trigger's definition, exactly as the bundle schema text has it.
std::string schema_trigger(std::string_view name) {
  const std::string_view schema = structured::bundle_schema_sql();
  // The schema text must spell the statement as "CREATE TRIGGER ", then the name, and the trigger
  // body must hold no earlier "END;", because the first one after the start ends the cut.
  const std::string head = "CREATE TRIGGER " + std::string(name);
  const std::size_t start = schema.find(head);
  if (start == std::string_view::npos) return {};
  const std::size_t end = schema.find("END;", start);
  if (end == std::string_view::npos) return {};
  // The 4 keeps "END;" itself: with start 100 and end 250 the result is 154 characters long.
  return std::string(schema.substr(start, end + 4 - start));
}

// Who a bundle is: the Folder ID it holds and the folder path its definitions name it by.
struct BundleSelf {
  Uuid folder_id;
  std::string root_path;
};

// The Relation definitions that target the bundle itself follow it to `to`: the target and
// counterpart Folder IDs, and the target path where the definition names the bundle by ID, or
// by path alone. Definitions naming other folders keep theirs.
ProfileResult<void> rewrite_self_targeting_definitions(sqlite::Database& bundle, const BundleSelf& from,
                                                       const BundleSelf& to) {
  constexpr const char* kContext = "failed to rewrite self-targeting Relation definitions after fork";
  // Goes first, because it finds definitions by the old targetWorkspaceId, which the loop below
  // replaces. Say the bundle moves from "/a" to "/b": a definition with the old ID gets "/b"
  // whatever path it held, one without a text ID gets it only if its path is exactly "/a", and one
  // with another folder's ID is passed over.
  QX_TRY(with_context(
      bundle.run("UPDATE properties SET definition_json = json_set(definition_json, '$.targetCollection', ?1)"
                 " WHERE json_type(definition_json, '$.targetCollection') = 'text'"
                 " AND (json_extract(definition_json, '$.targetWorkspaceId') = ?2"
                 " OR (json_type(definition_json, '$.targetWorkspaceId') IS NOT 'text'"
                 " AND json_extract(definition_json, '$.targetCollection') = ?3))",
                 to.root_path, from.folder_id.to_string(), from.root_path),
      kContext));
  for (const std::string key : {"$.targetWorkspaceId", "$.relationCounterpartWorkspaceId"}) {
    // Where the member is absent json_extract yields NULL, which equals nothing, so json_set never
    // adds a key that the definition did not have.
    QX_TRY(with_context(bundle.run("UPDATE properties SET definition_json = json_set(definition_json, ?1, ?2)"
                                   " WHERE json_extract(definition_json, ?1) = ?3",
                                   key, to.folder_id.to_string(), from.folder_id.to_string()),
                        kContext));
  }
  return {};
}

// The identity fork and the rewrite of the Relations that target the bundle itself, values and
// definitions, in one transaction of the bundle connection: a failure anywhere leaves the bundle
// as it was.
ProfileResult<void> fork_structured_folder_identity(sqlite::Database& bundle, const BundleSelf& from,
                                                    const BundleSelf& to, const Uuid& to_generation) {
  const Uuid& from_id = from.folder_id;
  const Uuid& to_id = to.folder_id;
  auto tx = QX_TRY(with_context(sqlite::Transaction::begin(bundle), "failed to fork Structured Folder identity"));
  // The two guards are lifted for the identity UPDATE that follows. Dropping a trigger is part of
  // the SQLite transaction, so the guards are not missing from any committed state in between.
  QX_TRY_VOID(with_context(bundle.execute("DROP TRIGGER IF EXISTS workspace_folder_id_is_immutable;"
                                          " DROP TRIGGER IF EXISTS workspace_generation_is_immutable;"),
                           "failed to lift workspace identity immutability for Open as Copy"));
  QX_TRY(with_context(bundle.run("UPDATE workspace_state SET folder_id = ?1, store_generation = ?2 WHERE singleton = 1",
                                 to_id.to_string(), to_generation.to_string()),
                      "failed to fork Structured Folder identity"));
  // Both triggers are put back before the commit, after the identity row has its new values;
  // created any earlier they would guard against this very UPDATE.
  QX_TRY_VOID(with_context(bundle.execute(schema_trigger("workspace_folder_id_is_immutable")),
                           "failed to restore workspace identity immutability after Open as Copy"));
  QX_TRY_VOID(with_context(bundle.execute(schema_trigger("workspace_generation_is_immutable")),
                           "failed to restore workspace identity immutability after Open as Copy"));
  // The same statement serves the fork and its undo, since only the two IDs trade places.
  // Relations that target other folders do not match and stay as they are.
  QX_TRY(with_context(bundle.run("UPDATE relations SET target_folder_id = ?1 WHERE target_folder_id = ?2",
                                 to_id.to_string(), from_id.to_string()),
                      "failed to rewrite self-targeting Relations after fork"));
  QX_TRY_VOID(rewrite_self_targeting_definitions(bundle, from, to));
  return with_context(tx.commit(), "failed to fork Structured Folder identity");
}

// Whether the profile already binds this folder's path to its own portable bundle, generation
// included: binding it again then keeps that registration.
ProfileResult<bool> bound_as_it_is(sqlite::Database& db, const ResolvedFolderPath& resolved,
                                   const structured::StructuredFolderIntegrity& identity) {
  // The generation is part of the match: the same ID at the same path but with another store
  // generation finds no row, and the bundle is registered anew.
  auto found = db.query_row<std::int64_t>(
      "SELECT 1 FROM folder_bindings b JOIN folders f ON f.folder_id = b.folder_id"
      " JOIN folder_locations l ON l.folder_id = b.folder_id"
      " WHERE b.folder_id = ?1 AND f.lifecycle = 'active' AND l.location_state = 'current'"
      " AND l.normalized_path = ?2 AND b.authority_kind = 'structured-portable' AND b.bundle_locator = '.quorex'"
      " AND b.bundle_generation = ?3",
      identity.folder_id.to_string(), resolved.normalized_path, identity.store_generation.to_string());
  if (found) return true;
  // No row is the ordinary answer "not bound"; a different error must not pass for it, or a failed
  // query would lead to a registration.
  if (found.error().is_no_rows()) return false;
  return tl::unexpected(ProfileStoreError::sqlite("failed to detect Folder ID collision", std::move(found).error()));
}

// Binds the bundle under the identity it already holds. Neither the Folder ID nor the generation
// is changed, so no fork and no rewrite of Relations is needed.
ProfileResult<FolderTransitionOutcome> bind_portable_structured_folder(ProfileStore& profile,
                                                                       const ResolvedFolderPath& resolved,
                                                                       const fs::path& bundle_root, std::uint64_t now) {
  constexpr std::string_view kKind = "bind-portable";
  sqlite::Database& db = profile.connection;
  const Uuid operation_id = Uuid::random_v4();
  const auto identity = QX_TRY(to_profile_result(structured::open_structured_folder_database(bundle_root))).integrity;
  // Comes before the journal entry, so a failure here leaves no operation open.
  auto conflicts = QX_TRY(prepare_bundle_adoption(profile, bundle_root, now));
  const std::string id = identity.folder_id.to_string();
  QX_TRY_VOID(begin_folder_transition_operation(db, operation_id, kKind, "switching", {{"folderId", id}},
                                                identity.folder_id, now));
  QX_TRY_VOID(checkpoint(kKind, "begun"));
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  // Only the registration is skipped for a binding that is already right. The journal entry and
  // the checkpoints run either way, so the outcome carries an operation ID in both cases.
  if (!QX_TRY(bound_as_it_is(db, resolved, identity))) {
    QX_TRY_VOID(register_structured_folder(db, {resolved.normalized_path, resolved.display_path, identity.folder_id,
                                                identity.store_generation, operation_id, at}));
  }
  QX_TRY_VOID(checkpoint(kKind, "switched"));
  QX_TRY_VOID(finalize_folder_transition_operation(db, operation_id, "completed", now));
  return FolderTransitionOutcome{resolved.normalized_path, bundle_root.string(), std::move(conflicts),
                                 identity.folder_id, operation_id, StorageMode::Portable};
}

}  // namespace

ProfileResult<FolderTransitionOutcome> open_as_copy(ProfileStore& profile, std::string_view path, std::uint64_t now) {
  constexpr std::string_view kKind = "open-as-copy";
  sqlite::Database& db = profile.connection;
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  const fs::path bundle_root = fs::path(resolved.normalized_path) / ".quorex";
  struct stat st {};
  // A missing `.quorex` and one that is not a directory get the same message.
  if (::stat(bundle_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return tl::unexpected(invalid("Open as Copy requires a portable .quorex bundle"));
  }
  QX_TRY_VOID(to_profile_result(structured::check_structured_folder_identity(bundle_root)));
  auto opened = QX_TRY(to_profile_result(structured::open_structured_folder_database(bundle_root)));
  const Uuid old_id = opened.integrity.folder_id;
  // Kept for the undo, because the fork overwrites the generation in the bundle.
  const Uuid old_generation = opened.integrity.store_generation;

  // Only an active folder with a current location counts as the holder. A retired folder, or one
  // whose locations are all history, leaves the ID free to be bound here.
  auto holder = db.query_row<std::string>(
      "SELECT l.normalized_path FROM folder_bindings b JOIN folders f ON f.folder_id = b.folder_id"
      " JOIN folder_locations l ON l.folder_id = b.folder_id"
      " WHERE b.folder_id = ?1 AND f.lifecycle = 'active' AND l.location_state = 'current'",
      old_id.to_string());
  if (!holder && !holder.error().is_no_rows()) {
    return tl::unexpected(ProfileStoreError::sqlite("failed to detect Folder ID collision", std::move(holder).error()));
  }
  // The profile's rows decide, not the state of the other folder on disk. If the bundle at "/b"
  // holds an ID that the profile has at "/a", it is a copy and is forked below; if the profile has
  // the ID at "/b" or nowhere, the bundle keeps it.
  if (!holder || std::get<0>(*holder) == resolved.normalized_path) {
    // The binding path opens the database itself, so this connection is closed first. On the fork
    // path it stays open, because the undo after a failed registration runs on it.
    opened.bundle.connection.close();
    return bind_portable_structured_folder(profile, resolved, bundle_root, now);
  }

  const Uuid new_id = Uuid::random_v4();
  const Uuid new_generation = Uuid::random_v4();
  const Uuid operation_id = Uuid::random_v4();
  json::Value payload = {{"newFolderId", new_id.to_string()}, {"oldFolderId", old_id.to_string()}};
  // Journalled before the bundle is changed, with both IDs in the payload, so the row still tells
  // the old identity once the bundle itself no longer does.
  QX_TRY_VOID(begin_folder_transition_operation(db, operation_id, kKind, "staged", payload, new_id, now));
  QX_TRY_VOID(checkpoint(kKind, "begun"));
  // The original's path names the bundle in its definitions; the copy's own path names it now.
  const BundleSelf original{old_id, std::get<0>(*holder)};
  const BundleSelf copy{new_id, resolved.normalized_path};
  QX_TRY_VOID(fork_structured_folder_identity(opened.bundle.connection, original, copy, new_generation));
  QX_TRY_VOID(checkpoint(kKind, "forked"));
  auto conflicts = QX_TRY(prepare_bundle_adoption(profile, bundle_root, now));
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  // The ID and generation given here must be the ones the fork wrote into the bundle;
  // bound_as_it_is compares the stored generation with the bundle's when the folder is opened this
  // way again.
  if (auto registered = register_structured_folder(
          db, {resolved.normalized_path, resolved.display_path, new_id, new_generation, operation_id, at});
      !registered) {
    // The fork is undone whole: identity and self-relations go back together.
    fork_structured_folder_identity(opened.bundle.connection, copy, original, old_generation);
    return tl::unexpected(finalize_failed(db, operation_id, now, std::move(registered).error()));
  }
  QX_TRY_VOID(checkpoint(kKind, "switched"));
  QX_TRY_VOID(finalize_folder_transition_operation(db, operation_id, "completed", now));
  return FolderTransitionOutcome{resolved.normalized_path, bundle_root.string(), std::move(conflicts), new_id,
                                 operation_id, StorageMode::Portable};
}

}  // namespace quorex::folder_store::transitions
