/*
 * Examines the ".quorex" bundle inside a folder and compares its Folder ID with the bindings in
 * the profile database, and also reads and writes the developer_hidden flag of a folder. The
 * inspection writes nothing to the profile: it resolves the path, checks the bundle's identity,
 * opens its database and then looks up where that ID is bound. The flag functions work on the
 * folders row alone and do not touch the bundle.
 */
#include "folder_store/portable_inspection.h"

#include <filesystem>
#include <limits>

#include "folder_store/folder_registry.h"
#include "folder_store/structured/bundle_lifecycle.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/structured/bundle_verification.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

ProfileResult<PortableWorkspaceInspection> inspect_portable_workspace(const FolderStore& store,
                                                                      std::string_view path) {
  // Runs before the Folder Store lock is requested, so this page check does not extend the time
  // the lock is held. Its outcome is not used here, and a path that cannot be resolved is skipped,
  // because the same resolution inside the lock returns the error.
  if (auto resolved = resolve_folder_path(path)) {
    structured::preverify_structured_folder_pages(fs::path(resolved->normalized_path) / ".quorex");
  }
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<PortableWorkspaceInspection> {
    ResolvedFolderPath resolved = QX_TRY(resolve_folder_path(path));
    const fs::path bundle = fs::path(resolved.normalized_path) / ".quorex";
    std::error_code error;
    // A missing path, a plain file and a failed query all count as having no bundle; the error
    // code only keeps the call from throwing.
    if (!fs::is_directory(bundle, error)) return PortableWorkspaceInspection{};
    QX_TRY_VOID(to_profile_result(structured::check_structured_folder_identity(bundle)));
    auto opened = QX_TRY(to_profile_result(structured::open_structured_folder_database(bundle)));
    const std::string folder_id = opened.integrity.folder_id.to_string();
    PortableWorkspaceInspection inspection{true, folder_id, false, false};
    // Only an active folder with a current location counts as bound. An ID known solely through
    // other rows gives no result, and the inspection then returns the ID with both flags false.
    auto bound = profile.connection.query_row<std::string>(
        "SELECT l.normalized_path FROM folder_bindings b JOIN folders f ON f.folder_id = b.folder_id"
        " JOIN folder_locations l ON l.folder_id = b.folder_id WHERE b.folder_id = ?1 AND f.lifecycle = 'active'"
        " AND l.location_state = 'current'",
        folder_id);
    if (!bound) {
      if (bound.error().is_no_rows()) return inspection;
      return tl::unexpected(
          ProfileStoreError::sqlite("failed to detect portable Folder ID binding", std::move(bound).error()));
    }
    // Compares normalized paths: if the ID is bound to "/a" and "/a" is inspected, it is already
    // registered; if "/b" is inspected, it is a collision. At most one of the flags is set.
    if (std::get<0>(*bound) == resolved.normalized_path) {
      inspection.already_registered = true;
    } else {
      inspection.has_collision = true;
    }
    return inspection;
  });
}

ProfileResult<bool> read_developer_hidden(const FolderStore& store, const Uuid& folder_id) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<bool> {
    auto row = QX_TRY(with_context(profile.connection.query_row<std::int64_t>(
                                       "SELECT developer_hidden FROM folders WHERE folder_id = ?1",
                                       folder_id.to_string()),
                                   "failed to read developer_hidden"));
    // An unknown Folder ID does not read as false: query_row reports the absent row as an error,
    // which is returned above.
    return std::get<0>(row) != 0;
  });
}

ProfileResult<void> set_developer_hidden(const FolderStore& store, const Uuid& folder_id, bool hidden,
                                         std::uint64_t now_ms) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    if (now_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return tl::unexpected(ProfileStoreError::invalid("developer_hidden timestamp exceeds SQLite range"));
    }
    const std::string id = folder_id.to_string();
    // MAX keeps the update time from going back when the clock does: with 2000 stored and 1500
    // passed, 2000 stays, yet the flag is still changed.
    auto changed = QX_TRY(with_context(
        profile.connection.run("UPDATE folders SET developer_hidden = ?2,"
                               " updated_at_unix_ms = MAX(updated_at_unix_ms, ?3) WHERE folder_id = ?1",
                               id, std::int64_t{hidden ? 1 : 0}, static_cast<std::int64_t>(now_ms)),
        "failed to update developer_hidden"));
    if (changed == 0) return tl::unexpected(ProfileStoreError::invalid("Folder " + id + " not found"));
    return {};
  });
}

}  // namespace quorex::folder_store
