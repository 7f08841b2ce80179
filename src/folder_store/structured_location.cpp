/*
 * Leads from a folder path to the bundle holding its Structured Folder database, and opens, checks
 * or reads that bundle. The profile database supplies the binding, structured_bundle_root turns it
 * into a directory, and open_bound_structured_folder compares the opened store with it. Because a
 * full open is costly to repeat, checked_bundle_root and preverify_folder_bundle consult the
 * shared VerifiedBundles table, which only checked_bundle_root updates. Folders without a binding
 * are probed for a ".quorex" directory instead.
 */
#include "folder_store/structured_location.h"

#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "folder_store/bundle_preverification.h"
#include "folder_store/folder_registry.h"
#include "folder_store/global_tags.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/legacy_global_conversion.h"
#include "folder_store/structured/presentation_document.h"
#include "folder_store/structured/sql_steps.h"
#include "folder_store/verified_bundles.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

ProfileStoreError invalid(std::string message) { return ProfileStoreError::invalid(std::move(message)); }

}  // namespace

// The inner joins decide what counts as registered: a folder that is not active, a location that
// is not current or a folder without a binding row all give NotRegistered, not an error. The
// presentation is joined with LEFT JOIN, so its absence does not hide the folder.
ProfileResult<FolderBindingLookup> lookup_folder_binding(sqlite::Database& db, std::string_view normalized_path) {
  auto rows = QX_TRY(with_context(
      db.query_rows<std::string, std::int64_t, std::string, std::optional<std::string>, std::optional<std::string>,
                    std::string, std::optional<std::int64_t>, std::optional<std::string>>(
          "SELECT f.folder_id, f.entity_revision, b.authority_kind, b.bundle_locator, b.bundle_generation,"
          " l.display_path, p.presentation_revision, p.presentation_json"
          " FROM folder_locations l JOIN folders f ON f.folder_id = l.folder_id"
          " JOIN folder_bindings b ON b.folder_id = f.folder_id"
          " LEFT JOIN folder_presentations p ON p.folder_id = f.folder_id"
          " WHERE l.normalized_path = ?1 AND l.location_state = 'current' AND f.lifecycle = 'active'",
          normalized_path),
      "failed to inspect Folder binding"));
  if (rows.empty()) return FolderBindingLookup{};
  auto& [id, entity_revision, kind, locator, generation, display, presentation_revision, presentation_json] =
      rows.front();
  // The result is kept and tested later, so an unsupported kind, a missing locator or a missing
  // generation is reported ahead of a malformed ID.
  auto folder_id = parse_uuid(id);
  // This branch comes before the locator and generation tests because a profile-configured folder
  // has no need of either.
  if (kind == "profile-configured") {
    if (!folder_id) return tl::unexpected(invalid("malformed Folder ID: " + folder_id.error()));
    return FolderBindingLookup{FolderBindingKind::ProfileConfigured, std::nullopt,
                               ProfileConfiguredBinding{*folder_id, entity_revision, display, presentation_revision,
                                                        presentation_json}};
  }
  if (kind != "structured-local" && kind != "structured-portable") {
    return tl::unexpected(invalid("unsupported Folder authority kind: " + kind));
  }
  // Both columns may be NULL in the table. Once past these tests a Structured result has its
  // locator and generation, so later code uses them without testing again.
  if (!locator) return tl::unexpected(invalid("Structured Folder binding is missing its locator"));
  if (!generation) return tl::unexpected(invalid("Structured Folder binding is missing its generation"));
  if (!folder_id) return tl::unexpected(invalid("malformed Folder ID: " + folder_id.error()));
  auto bundle_generation = parse_uuid(*generation);
  if (!bundle_generation) return tl::unexpected(invalid("malformed bundle generation: " + bundle_generation.error()));
  // The kind and the filled optional go together: callers dereference `structured` after testing
  // only the kind, so a new return path must keep the two in step.
  return FolderBindingLookup{FolderBindingKind::Structured,
                             StructuredBinding{*folder_id, kind, *locator, *bundle_generation, display}, std::nullopt};
}

// Works on the strings alone and does not touch the disk, so a returned root may not exist; that
// shows when the bundle is opened.
ProfileResult<fs::path> structured_bundle_root(const fs::path& home, std::string_view folder_path,
                                               const StructuredBinding& binding) {
  // A portable bundle travels with its folder, so its root follows the current folder path and the
  // stored locator is not consulted.
  if (!binding.is_local()) return fs::path(folder_path) / ".quorex";
  fs::path locator(binding.bundle_locator);
  if (locator.is_absolute()) return locator;
  // A relative locator names the bundle under the home folder's workspaces directory; anything
  // else would reach outside it.
  if (binding.bundle_locator != "workspaces/" + binding.folder_id.to_string()) {
    return tl::unexpected(invalid("Structured Folder binding has an unexpected bundle locator: " + binding.bundle_locator));
  }
  // The locator was compared as exact text, so "workspaces/", the ID and a trailing "/.." has
  // already been refused and the join needs no normalizing.
  return home / locator;
}

// A bundle that opens without error may still be the wrong one, so its own metadata is compared
// with the binding before it is handed out.
ProfileResult<structured::OpenedStructuredFolder> open_bound_structured_folder(const fs::path& home,
                                                                              std::string_view folder_path,
                                                                              const StructuredBinding& binding) {
  fs::path root = QX_TRY(structured_bundle_root(home, folder_path, binding));
  structured::OpenedStructuredFolder opened = QX_TRY(to_profile_result(structured::open_structured_folder_database(root)));
  const structured::StructuredFolderIntegrity& integrity = opened.integrity;
  // Catches the bundle of another folder sitting at the expected place.
  if (integrity.folder_id != binding.folder_id) {
    return tl::unexpected(invalid("Structured Folder binding Folder ID disagrees with metadata.db"));
  }
  // Catches a store that carries the right Folder ID but is not the one that was bound, such as
  // another copy put in its place; the Folder ID alone cannot tell them apart.
  if (integrity.store_generation != binding.bundle_generation) {
    return tl::unexpected(invalid("Structured Folder binding generation disagrees with metadata.db"));
  }
  return opened;
}

// The stamp is taken once the checked connection is closed: opening may settle pending writes, and
// closing may checkpoint, both after the last check.
ProfileResult<fs::path> checked_bundle_root(ProfileStore& profile, const std::string& root_path,
                                            const StructuredBinding& binding) {
  fs::path bundle_root = QX_TRY(structured_bundle_root(profile.home_path, root_path, binding));
  VerifiedBundles& verified = VerifiedBundles::shared();
  // The lookup takes the path, the root, the Folder ID and the generation together, so a folder
  // bound anew to another bundle does not profit from the old entry.
  if (verified.holds(root_path, bundle_root, binding.folder_id, binding.bundle_generation)) return bundle_root;
  // Dropped before the open, so that a failed check leaves no entry behind to vouch for the
  // bundle.
  verified.forget(root_path);
  { QX_TRY(open_bound_structured_folder(profile.home_path, root_path, binding)); }
  // Without a stamp nothing is remembered, yet the root is still returned: the bundle has passed,
  // and the next call simply checks it again.
  if (auto stamp = read_bundle_stamp(bundle_root)) {
    verified.remember(root_path, bundle_root, binding.folder_id, binding.bundle_generation, std::move(*stamp));
  }
  return bundle_root;
}

// Only prepares the way, hence no result: failures are dropped here, and the caller's own lookup
// and open meet them again and report them. The lambda just picks the bundle to check, and the
// page checks run after with_profile_store has returned.
void preverify_folder_bundle(const FolderStore& store, std::string_view path) {
  auto root = with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<std::optional<fs::path>> {
    auto resolved = resolve_folder_path(path);
    if (!resolved || is_trash_path(resolved->normalized_path)) return std::nullopt;
    FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved->normalized_path));
    if (lookup.kind == FolderBindingKind::ProfileConfigured) return std::nullopt;
    // The ".quorex" may not exist; the path is passed on as a mere candidate without looking.
    if (lookup.kind == FolderBindingKind::NotRegistered) return fs::path(resolved->normalized_path) / ".quorex";
    fs::path root = QX_TRY(structured_bundle_root(profile.home_path, resolved->normalized_path, *lookup.structured));
    // Unchanged since it passed every check: the open under the lock will not check it again.
    const StructuredBinding& binding = *lookup.structured;
    if (VerifiedBundles::shared().holds(resolved->normalized_path, root, binding.folder_id, binding.bundle_generation)) {
      return std::nullopt;
    }
    return root;
  });
  // Two tests for two layers: `root` says the profile call succeeded, `*root` that there is a
  // bundle worth checking.
  if (root && *root) structured::preverify_structured_folder_pages(**root);
}

// Answers from the binding without opening the bundle, so a result does not prove that the bundle
// exists or matches. Use locate_structured_folder where that matters.
ProfileResult<std::optional<RegisteredStructuredFolder>> resolve_registered_structured_folder(ProfileStore& profile,
                                                                                              std::string_view path) {
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  if (is_trash_path(resolved.normalized_path)) return std::nullopt;
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
  if (lookup.kind != FolderBindingKind::Structured) return std::nullopt;
  const StructuredBinding& binding = *lookup.structured;
  fs::path root = QX_TRY(structured_bundle_root(profile.home_path, resolved.normalized_path, binding));
  return RegisteredStructuredFolder{resolved.normalized_path, std::move(root), binding.folder_id, binding.is_local()};
}

ProfileResult<std::optional<StructuredFolderLocation>> locate_structured_folder(ProfileStore& profile,
                                                                                std::string_view path) {
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  if (is_trash_path(resolved.normalized_path)) return std::nullopt;
  FolderBindingLookup lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
  // Returned before the probe below, so a profile-configured folder gives none even if a ".quorex"
  // lies inside it.
  if (lookup.kind == FolderBindingKind::ProfileConfigured) return std::nullopt;
  if (lookup.kind == FolderBindingKind::Structured) {
    const StructuredBinding& binding = *lookup.structured;
    auto opened = QX_TRY(open_bound_structured_folder(profile.home_path, resolved.normalized_path, binding));
    return StructuredFolderLocation{opened.bundle.root, opened.integrity.folder_id, binding.is_local()};
  }
  const fs::path candidate = fs::path(resolved.normalized_path) / ".quorex";
  struct stat info {};
  // lstat does not follow links, so a ".quorex" that is a dangling link counts as present and goes
  // on to the checks. Any failure of the call, not just a missing entry, gives none.
  if (::lstat(candidate.c_str(), &info) != 0) return std::nullopt;
  std::error_code a, b;
  fs::path canonical_candidate = fs::canonical(candidate, a);
  fs::path canonical_local = fs::canonical(profile.home_path / "workspaces", b);
  // Both paths are resolved through links first, so a ".quorex" that leads to the workspaces
  // directory is recognized. If either cannot be resolved, for example because there is no
  // workspaces directory yet, the comparison is skipped and the candidate goes on to the identity
  // check.
  if (!a && !b && canonical_candidate == canonical_local) return std::nullopt;
  // Comes before the open because opening may settle pending writes; a directory that fails the
  // identity check is refused before that.
  QX_TRY_VOID(to_profile_result(structured::check_structured_folder_identity(candidate)));
  auto opened = QX_TRY(to_profile_result(structured::open_structured_folder_database(candidate)));
  return StructuredFolderLocation{candidate, opened.integrity.folder_id, false};
}

ProfileResult<StructuredFolderPresentation> read_structured_folder_presentation(ProfileStore& profile,
                                                                                std::string_view path) {
  std::optional<std::pair<fs::path, Uuid>> bundle;
  ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
  // Stays NotRegistered for a trash path, which then goes to locate_structured_folder, gets none
  // there and ends in the "Not a Structured Folder" error.
  FolderBindingLookup lookup;
  if (!is_trash_path(resolved.normalized_path)) {
    lookup = QX_TRY(lookup_folder_binding(profile.connection, resolved.normalized_path));
  }
  // Registered bundles take their own route because locate_structured_folder opens the bundle on
  // each call, while checked_bundle_root can skip that.
  if (lookup.kind == FolderBindingKind::Structured) {
    // A registered bundle is opened (its checks, a pending write resumed, a hand edit adopted)
    // unless nothing in it changed since that was done.
    bundle.emplace(QX_TRY(checked_bundle_root(profile, resolved.normalized_path, *lookup.structured)),
                   lookup.structured->folder_id);
  } else if (auto location = QX_TRY(locate_structured_folder(profile, path))) {
    bundle.emplace(std::move(location->bundle_root), location->folder_id);
  }
  if (!bundle) return tl::unexpected(invalid("Not a Structured Folder"));
  auto loaded = QX_TRY(structured::load_structured_presentation_state(bundle->first));
  // Only Invalid is refused; any other state goes on with loaded.document as the loader filled it.
  if (loaded.state == structured::StructuredPresentationState::Invalid) {
    return tl::unexpected(invalid(loaded.reason.value_or("presentation.json is invalid")));
  }
  json::Value value = QX_TRY(structured::structured_presentation_to_value(loaded.document));
  return StructuredFolderPresentation{bundle->second, loaded.document.presentationRevision, std::move(value)};
}

ProfileResult<std::vector<workspace::TagCapsuleConflict>> adopt_bundle_tag_capsules(ProfileStore& profile,
                                                                                    sqlite::Database& bundle,
                                                                                    std::uint64_t now_ms) {
  // The two databases have separate roles: capsules are read from the bundle and resolved against
  // the profile's connection.
  auto capsules = QX_TRY(to_profile_result(structured::list_global_tag_capsules(bundle)));
  CapsuleResolution resolution = QX_TRY(resolve_tag_capsules(profile.connection, capsules, now_ms));
  return std::move(resolution.conflicts);
}

ProfileResult<std::vector<workspace::TagCapsuleConflict>> prepare_bundle_adoption(ProfileStore& profile,
                                                                                  const fs::path& bundle_root,
                                                                                  std::uint64_t now_ms) {
  // Loaded first because the conversion below needs the profile's ID.
  ProfileState state = QX_TRY(load_profile_state(profile.connection));
  structured::OpenedStructuredFolder opened =
      QX_TRY(to_profile_result(structured::open_structured_folder_database(bundle_root)));
  auto change_set = QX_TRY(to_profile_result(
      structured::convert_legacy_global_properties(opened.bundle.connection, state.profile_id, now_ms)));
  if (change_set) {
    // Closed explicitly because the assignment evaluates its right side first: the bundle would
    // otherwise be opened a second time while the old connection was still live.
    opened.bundle.connection.close();
    opened = QX_TRY(to_profile_result(structured::open_structured_folder_database(bundle_root)));
  }
  // Runs after the conversion, so the capsules listed are those of the converted bundle.
  return adopt_bundle_tag_capsules(profile, opened.bundle.connection, now_ms);
}

}  // namespace quorex::folder_store
