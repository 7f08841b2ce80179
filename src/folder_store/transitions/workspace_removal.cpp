/*
 * Turns Structured Folders back into plain registrations and can reverse that later. Forgetting
 * retires the folder's registration and touches no bundle, while removal demotes the binding to
 * "profile-configured" and then sends the bundle to the Trash. Both write a journal row first,
 * change the profile tables in one transaction, and give the row its terminal state last, so an
 * interrupted run leaves a row for recovery to find. The removal's operation id, kept in the
 * binding, leads back to the journal payload that holds the replaced binding. Undoing a refused
 * Trash and rebinding a restored bundle both go through that payload's data and the same undo
 * transaction.
 */
#include "core/sqlite/transaction.h"
#include "platform/trash.h"
#include "folder_store/bundle_registration.h"
#include "folder_store/missing_workspace_removal.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/presentation_document.h"
#include "folder_store/structured_location.h"
#include "folder_store/transitions/bundle_tree.h"
#include "folder_store/transitions/transition_journal.h"
#include "folder_store/transitions/transition_steps.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

ProfileStoreError invalid(std::string message) { return ProfileStoreError::invalid(std::move(message)); }

// The first check holds whatever is expected: "profile-configured" fails even against "*". After
// it, "*" and "structured" accept both kinds, while an exact kind accepts only itself, so
// expecting "structured-local" refuses "structured-portable".
bool kind_matches(std::string_view expected, std::string_view kind) {
  if (kind != "structured-local" && kind != "structured-portable") return false;
  return expected == "*" || expected == "structured" || expected == kind;
}

}  // namespace

// Carries over just the two header flags and the revision; everything else in the bundle's
// presentation is dropped and the new document keeps its defaults there. Malformed input never
// fails the demotion, it falls back to false and revision 1.
workspace::FolderPresentationDocument demoted_folder_presentation(const json::Value& presentation) {
  workspace::FolderPresentationDocument document;
  document.documentVersion = 1;
  // The pointer is tested before it is read, so a missing "folderHeader" or a value that is not a
  // boolean, such as the string "true", counts as false instead of throwing.
  auto flag = [&](const char* pointer) {
    const json::Value::json_pointer at(pointer);
    return presentation.contains(at) && presentation.at(at).is_boolean() && presentation.at(at).get<bool>();
  };
  document.folderHeader.fileHidden = flag("/folderHeader/fileHidden");
  document.folderHeader.pageHidden = flag("/folderHeader/pageHidden");
  std::uint64_t revision = 1;
  if (presentation.is_object()) {
    auto found = presentation.find("presentationRevision");
    if (found != presentation.end() && found->is_number_unsigned()) revision = found->get<std::uint64_t>();
    // A non-negative integer can also be held as a signed number, which the unsigned test above
    // does not match. A signed 7 therefore still gives 7, while -3 is skipped and leaves the
    // revision at 1.
    if (found != presentation.end() && found->is_number_integer() && !found->is_number_unsigned() &&
        found->get<std::int64_t>() >= 0) {
      revision = static_cast<std::uint64_t>(found->get<std::int64_t>());
    }
  }
  // Revisions start at 1, so a stored 0 is raised to 1.
  document.presentationRevision = revision == 0 ? 1 : revision;
  return document;
}

// Works on the profile database alone. `expected_kind` is compared with the binding as it is now,
// and `path` only decides which path the outcome reports: without it, the registered one is used.
ProfileResult<FolderTransitionOutcome> forget_workspace_switch(ProfileStore& profile, const Uuid& folder_id,
                                                               std::optional<std::string> path,
                                                               std::string_view expected_kind, std::uint64_t now) {
  constexpr std::string_view kKind = "forget-workspace";
  sqlite::Database& db = profile.connection;
  const std::string id = folder_id.to_string();
  // The inner joins demand a binding, an active folder and a current location together. If one of
  // them is missing, as after an earlier forget, there is no row and the caller gets "Folder
  // registration not found" rather than a database error.
  auto row = db.query_row<std::string, std::string>(
      "SELECT b.authority_kind, l.normalized_path FROM folder_bindings b JOIN folders f ON f.folder_id = b.folder_id"
      " JOIN folder_locations l ON l.folder_id = b.folder_id"
      " WHERE b.folder_id = ?1 AND f.lifecycle = 'active' AND l.location_state = 'current'",
      id);
  if (!row) {
    if (row.error().is_no_rows()) return tl::unexpected(invalid("Folder registration not found"));
    return tl::unexpected(
        ProfileStoreError::sqlite("failed to resolve Folder ID for Forget Workspace", std::move(row).error()));
  }
  auto [kind, registered_path] = std::move(*row);
  if (!kind_matches(expected_kind, kind)) {
    return tl::unexpected(invalid("Forget Workspace requires a Structured Folder binding"));
  }
  const Uuid operation_id = Uuid::random_v4();
  // Written before the switch and outside its transaction, so the row survives if the switch is
  // interrupted or rolled back.
  QX_TRY_VOID(begin_folder_transition_operation(db, operation_id, kKind, "switching", {{"folderId", id}}, folder_id,
                                                now));
  QX_TRY_VOID(transitions::checkpoint(kKind, "begun"));
  // Gives the signed time the statements below store. Checking it before the transaction opens
  // means a rejected time changes none of the registration tables.
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  {
    auto tx = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Forget Workspace"));
    (void)db.run("DELETE FROM folder_presentations WHERE folder_id = ?1", id);
    QX_TRY(with_context(db.run("DELETE FROM folder_bindings WHERE folder_id = ?1", id), "failed to drop Folder binding"));
    // The location is kept as history instead of being deleted. Lookups here ask for 'current', so
    // the path no longer leads to this folder. MAX keeps the time from running backwards: a stored
    // 2000 stays 2000 when `at` is 1500.
    QX_TRY(with_context(db.run("UPDATE folder_locations SET location_state = 'history',"
                               " last_observed_at_unix_ms = MAX(last_observed_at_unix_ms, ?2)"
                               " WHERE folder_id = ?1 AND location_state = 'current'",
                               id, at),
                        "failed to archive Folder location"));
    QX_TRY(with_context(db.run("UPDATE folders SET lifecycle = 'retired', updated_at_unix_ms = MAX(updated_at_unix_ms, ?2)"
                               " WHERE folder_id = ?1",
                               id, at),
                        "failed to retire Folder record"));
    // Advanced inside the same transaction, so the new revision and the changes it announces
    // become visible together or not at all.
    QX_TRY_VOID(advance_profile_commit_revision(db, at));
    QX_TRY_VOID(with_context(tx.commit(), "failed to commit Forget Workspace"));
  }
  QX_TRY_VOID(transitions::checkpoint(kKind, "switched"));
  // Comes after the commit: a row marked completed thus implies that the registration really was
  // retired.
  QX_TRY_VOID(finalize_folder_transition_operation(db, operation_id, "completed", now));
  return FolderTransitionOutcome{path.value_or(registered_path), {}, {}, folder_id, operation_id,
                                 kind == "structured-local" ? StorageMode::Local : StorageMode::Portable};
}

namespace transitions {

// Writes absent columns as JSON null rather than leaving the keys out. `read_replaced_binding`
// reads null back as nullopt, which the undo then stores as SQL NULL, so the replaced row comes
// back column for column.
json::Value replaced_binding_value(const ReplacedBinding& binding) {
  auto text = [](const std::optional<std::string>& value) { return value ? json::Value(*value) : json::Value(nullptr); };
  return {{"authorityKind", binding.authority_kind},
          {"bundleGeneration", text(binding.bundle_generation)},
          {"bundleLocator", text(binding.bundle_locator)},
          {"transitionOperationId", text(binding.transition_operation_id)}};
}

// Only a structured kind is accepted, so an undo based on this result cannot put back a
// "profile-configured" binding. The other three fields may be missing or null; callers that need
// one must check for it themselves.
std::optional<ReplacedBinding> read_replaced_binding(const json::Value& payload) {
  auto found = payload.find("restoreBinding");
  if (found == payload.end() || !found->is_object()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = found->find(key);
    if (it == found->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto kind = text("authorityKind");
  if (!kind || (*kind != "structured-local" && *kind != "structured-portable")) return std::nullopt;
  return ReplacedBinding{*kind, text("bundleLocator"), text("bundleGeneration"), text("transitionOperationId")};
}

ProfileResult<void> undo_removal_switch(sqlite::Database& db, const std::string& folder_id, const Uuid& operation_id,
                                        const ReplacedBinding& previous, std::int64_t at) {
  auto tx = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin undoing Remove Workspace Data"));
  QX_TRY(with_context(db.run("DELETE FROM folder_presentations WHERE folder_id = ?1", folder_id),
                      "failed to drop profile presentation after a refused Trash"));
  // Matches on the id the switch wrote (?6) while writing back the older one (?5). If the binding
  // held A and the removal set B, the row is found by B and ends with A. A binding that by now
  // carries some other operation's id does not match and keeps its values.
  QX_TRY(with_context(db.run("UPDATE folder_bindings SET authority_kind = ?2, bundle_locator = ?3,"
                             " bundle_generation = ?4, transition_operation_id = ?5"
                             " WHERE folder_id = ?1 AND transition_operation_id = ?6",
                             folder_id, previous.authority_kind, previous.bundle_locator, previous.bundle_generation,
                             previous.transition_operation_id, operation_id.to_string()),
                      "failed to restore Structured Folder binding after a refused Trash"));
  QX_TRY_VOID(advance_profile_commit_revision(db, at));
  QX_TRY_VOID(with_context(tx.commit(), "failed to commit undoing Remove Workspace Data"));
  return {};
}

ProfileResult<FolderTransitionOutcome> forget_workspace_by_path(ProfileStore& profile, std::string_view path,
                                                                std::uint64_t now) {
  sqlite::Database& db = profile.connection;
  const std::string normalized = QX_TRY(resolve_moved_folder_path(path));
  auto row = db.query_row<std::string, std::string>(
      "SELECT f.folder_id, b.authority_kind FROM folder_locations l JOIN folders f ON f.folder_id = l.folder_id"
      " JOIN folder_bindings b ON b.folder_id = f.folder_id"
      " WHERE l.normalized_path = ?1 AND l.location_state = 'current' AND f.lifecycle = 'active'",
      normalized);
  if (!row) {
    if (row.error().is_no_rows()) return tl::unexpected(invalid("Folder registration not found"));
    return tl::unexpected(
        ProfileStoreError::sqlite("failed to resolve Folder for Forget Workspace", std::move(row).error()));
  }
  auto folder_id = parse_uuid(std::get<0>(*row));
  if (!folder_id) return tl::unexpected(invalid("malformed Folder ID: " + folder_id.error()));
  // Passes on the kind just read, so the switch refuses if the binding changed kind between the
  // two queries. A binding that is not structured is refused there too, since `kind_matches`
  // rejects its kind even when both sides are equal.
  return forget_workspace_switch(profile, *folder_id, normalized, std::get<1>(*row), now);
}

namespace {

// Remove Workspace Data of a bound folder: after the switch the bundle goes to the Trash, where
// it can be restored. When the Trash refuses the bundle, the switch is undone and the row ends
// "failed"; after a crash between the two the payload says "trash", so the start-up recovery
// tries the Trash again, never deletes the bundle, and undoes the switch if the Trash refuses.
ProfileResult<FolderTransitionOutcome> remove_bound_workspace_data(ProfileStore& profile,
                                                                   const std::string& normalized_path,
                                                                   const StructuredBinding& binding,
                                                                   std::uint64_t now) {
  constexpr std::string_view kKind = "remove-workspace-data";
  sqlite::Database& db = profile.connection;
  const Uuid operation_id = Uuid::random_v4();
  const fs::path bundle = QX_TRY(structured_bundle_root(profile.home_path, normalized_path, binding));
  {
    // Proves that the bundle opens before anything is journaled, so a failure here leaves nothing
    // to undo. The inner scope closes this handle again before the bundle is read below and later
    // moved.
    auto opened = QX_TRY(to_profile_result(structured::open_structured_folder_database(bundle)));
  }
  auto loaded = QX_TRY(structured::load_structured_presentation_state(bundle));
  auto presentation = structured::structured_presentation_to_value(loaded.document);
  if (!presentation) {
    return tl::unexpected(
        invalid("failed to encode Structured Folder presentation: " + presentation.error().message()));
  }
  const std::string id = binding.folder_id.to_string();
  // These are the four columns the switch overwrites. They must be read before it, because
  // afterwards the journal payload is the only place here that still has them.
  auto [kind, locator, generation, transition] = QX_TRY(with_context(
      db.query_row<std::string, std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>(
          "SELECT authority_kind, bundle_locator, bundle_generation, transition_operation_id FROM folder_bindings"
          " WHERE folder_id = ?1",
          id),
      "failed to read Structured Folder binding"));
  const ReplacedBinding previous{std::move(kind), std::move(locator), std::move(generation), std::move(transition)};
  // "bundle" and "restoreBinding" are read again long after the removal has completed, by
  // `rebind_restored_workspace_data`. Renaming either key would make bundles from earlier removals
  // impossible to rebind.
  json::Value payload = {{"bundle", bundle.string()},
                         {"folderId", id},
                         {"restoreBinding", replaced_binding_value(previous)},
                         {"trash", true}};
  QX_TRY_VOID(begin_folder_transition_operation(db, operation_id, kKind, "staged", payload, binding.folder_id, now));
  QX_TRY_VOID(checkpoint(kKind, "begun"));
  const workspace::FolderPresentationDocument demoted = demoted_folder_presentation(*presentation);
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  {
    auto tx = QX_TRY(with_context(sqlite::Transaction::begin(db), "failed to begin Remove Workspace Data switch"));
    // The operation id stored here ties the binding to its journal row: `undo_removal_switch`
    // matches on it, and the rebind uses it to find the payload. Clearing it would cut off both.
    QX_TRY(with_context(db.run("UPDATE folder_bindings SET authority_kind = 'profile-configured', bundle_locator = NULL,"
                               " bundle_generation = NULL, transition_operation_id = ?2 WHERE folder_id = ?1",
                               id, operation_id.to_string()),
                        "failed to demote Structured Folder binding"));
    const std::string text = workspace::encode_folder_presentation_document(demoted);
    // The folder now takes its presentation from the profile, so the demoted document must commit
    // together with the binding. An undo deletes this row again.
    QX_TRY(with_context(db.run("INSERT INTO folder_presentations (folder_id, presentation_revision, format_version,"
                               " presentation_json, updated_at_unix_ms) VALUES (?1, ?2, 1, ?3, ?4)",
                               id, static_cast<std::int64_t>(demoted.presentationRevision), text, at),
                        "failed to restore profile presentation after demotion"));
    QX_TRY_VOID(advance_profile_commit_revision(db, at));
    QX_TRY_VOID(with_context(tx.commit(), "failed to commit Remove Workspace Data switch"));
  }
  QX_TRY_VOID(checkpoint(kKind, "switched"));

  // A missing folder may be a drive that is not mounted: its data stays restorable.
  if (entry_exists(bundle)) {
    // The Trash comes after the commit, so the profile never names as its Workspace a bundle that
    // has already been moved away. A refusal is handled by undoing first and finalizing second: if
    // the undo itself fails, its error returns at once and the row stays without a terminal state
    // for the next start to settle.
    if (auto trashed = platform::move_to_trash(bundle); !trashed) {
      ProfileStoreError refused = ProfileStoreError::invalid(
          "failed to move the data of a removed Workspace Folder to the Trash: " + trashed.error());
      // The bundle stays, so the folder stays its Workspace: the switch is undone.
      QX_TRY_VOID(undo_removal_switch(db, id, operation_id, previous, at));
      return tl::unexpected(finalize_failed(db, operation_id, now, std::move(refused)));
    }
  }
  // A later rebind accepts only rows that ended "completed", so this state is also what makes the
  // bundle restorable through the profile.
  QX_TRY_VOID(finalize_folder_transition_operation(db, operation_id, "completed", now));
  return FolderTransitionOutcome{normalized_path, {}, {}, binding.folder_id, operation_id, StorageMode::Local};
}

}  // namespace

ProfileResult<FolderTransitionOutcome> remove_workspace_data(ProfileStore& profile, std::string_view path,
                                                             std::uint64_t now) {
  sqlite::Database& db = profile.connection;
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(db, resolved.normalized_path));
  // Must precede the dereference of `lookup.structured` below, which is relied on only for a
  // structured binding.
  if (lookup.kind != FolderBindingKind::Structured) {
    return tl::unexpected(invalid("Remove Workspace Data requires a Structured Folder"));
  }
  return remove_bound_workspace_data(profile, resolved.normalized_path, *lookup.structured, now);
}

}  // namespace transitions

namespace {

// A folder binding a removal replaced and left to be undone, with its current location.
constexpr const char* kRemovedBinding =
    "SELECT b.folder_id, b.transition_operation_id, l.normalized_path FROM folder_bindings b"
    " JOIN folder_locations l ON l.folder_id = b.folder_id JOIN folders f ON f.folder_id = b.folder_id"
    " WHERE l.location_state = 'current' AND f.lifecycle = 'active'"
    " AND b.authority_kind = 'profile-configured' AND b.transition_operation_id IS NOT NULL";

}  // namespace

// Answers from the profile alone, with neither the journal nor the disk consulted: a path means
// the binding has the form a removal leaves, not that a bundle is back. No match is an empty
// result, not an error. The shared query ends inside its WHERE clause, so each caller can append
// its own condition.
ProfileResult<std::optional<std::string>> removed_workspace_folder(ProfileStore& profile, std::string_view folder_id) {
  auto bound = profile.connection.query_row<std::string, std::string, std::string>(
      std::string(kRemovedBinding) + " AND b.folder_id = ?1", std::string(folder_id));
  if (!bound) {
    if (bound.error().is_no_rows()) return std::nullopt;
    return tl::unexpected(ProfileStoreError::sqlite("failed to read a removed Workspace's binding", std::move(bound).error()));
  }
  return std::get<2>(*bound);
}

// Every mismatch, from an unknown path to a foreign bundle, answers false and changes nothing;
// errors are kept for failed queries, a rejected time or a failed undo. The profile is checked
// first, then the journal, and the disk last.
ProfileResult<bool> rebind_restored_workspace_data(ProfileStore& profile, std::string_view normalized_path,
                                                   std::uint64_t now) {
  sqlite::Database& db = profile.connection;
  auto bound = db.query_row<std::string, std::string, std::string>(std::string(kRemovedBinding) + " AND l.normalized_path = ?1",
                                                                   std::string(normalized_path));
  if (!bound) {
    if (bound.error().is_no_rows()) return false;
    return tl::unexpected(ProfileStoreError::sqlite("failed to read a removed Workspace's binding", std::move(bound).error()));
  }
  const auto& [folder_text, operation_text, location] = *bound;
  // The binding alone does not tell which kind of operation set its id, so the kind is checked
  // here. A removal without a terminal state is passed over, since settling it belongs to the
  // start-up recovery.
  auto journal = db.query_row<std::string>(
      "SELECT payload_json FROM folder_operations WHERE operation_id = ?1 AND kind = 'remove-workspace-data'"
      " AND terminal_state = 'completed'",
      operation_text);
  if (!journal) {
    if (journal.error().is_no_rows()) return false;
    return tl::unexpected(ProfileStoreError::sqlite("failed to read Remove Workspace Data journal", std::move(journal).error()));
  }
  // Parsing without exceptions yields a discarded value for broken text, so a damaged payload ends
  // in false like any other mismatch.
  const json::Value payload = json::Value::parse(std::get<0>(*journal), nullptr, false);
  auto operation_id = parse_uuid(operation_text);
  if (payload.is_discarded() || !payload.is_object() || !operation_id) return false;
  auto bundle_text = payload.find("bundle");
  auto previous = transitions::read_replaced_binding(payload);
  // The generation is required because it is dereferenced in the comparison below; without one,
  // the bundle on disk could not be told from another of the same folder.
  if (bundle_text == payload.end() || !bundle_text->is_string() || !previous || !previous->bundle_generation) return false;
  const fs::path bundle = bundle_text->get<std::string>();
  // Only the bundle the removal took: its own folder id and generation, and whole enough to open.
  std::error_code error;
  // `symlink_status` does not follow links, so a symbolic link at the bundle's path is refused
  // even if it points to a directory. With the error code, a missing path gives false instead of
  // throwing.
  if (!fs::is_directory(fs::symlink_status(bundle, error))) return false;
  auto opened = structured::open_structured_folder_database(bundle);
  // Being at the right path is not enough: if the removal recorded generation G1 and the directory
  // there now holds G2, the binding stays demoted.
  if (!opened || opened->integrity.folder_id.to_string() != folder_text ||
      opened->integrity.store_generation.to_string() != *previous->bundle_generation) {
    return false;
  }
  const std::int64_t at = QX_TRY(check_transition_timestamp(now));
  // Makes the binding structured again, so it no longer fits `kRemovedBinding` and a second call
  // for the same path returns false. The journal row keeps its "completed" state.
  QX_TRY_VOID(transitions::undo_removal_switch(db, folder_text, *operation_id, *previous, at));
  return true;
}

// Starts from the Folder ID and takes the path from the registration, where
// `remove_workspace_data` resolves one given by the caller. From the binding lookup on, both run
// the same removal.
ProfileResult<FolderTransitionOutcome> remove_missing_workspace_data(ProfileStore& profile, const Uuid& folder_id,
                                                                     std::uint64_t now) {
  sqlite::Database& db = profile.connection;
  auto row = db.query_row<std::string>(
      "SELECT l.normalized_path FROM folder_locations l JOIN folders f ON f.folder_id = l.folder_id"
      " WHERE l.folder_id = ?1 AND l.location_state = 'current' AND f.lifecycle = 'active'",
      folder_id.to_string());
  if (!row) {
    if (row.error().is_no_rows()) return tl::unexpected(invalid("Folder registration not found"));
    return tl::unexpected(ProfileStoreError::sqlite("failed to resolve Folder ID for Remove Workspace Data",
                                                    std::move(row).error()));
  }
  const std::string normalized = std::get<0>(*row);
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(db, normalized));
  // The lookup goes by path, so its answer is checked against the requested id; otherwise a
  // binding found for another folder at that path could lose its data.
  if (lookup.kind != FolderBindingKind::Structured || lookup.structured->folder_id != folder_id) {
    return tl::unexpected(invalid("Remove Workspace Data requires a Structured Folder"));
  }
  return transitions::remove_bound_workspace_data(profile, normalized, *lookup.structured, now);
}

}  // namespace quorex::folder_store
