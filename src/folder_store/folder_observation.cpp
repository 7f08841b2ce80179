/*
 * Builds a folder snapshot in three steps: registry facts inside the profile store, then the
 * bundle's revision and members through workspace access, then the observer count inside the store
 * again. The store is left between the steps, so the registry part and the bundle part can come
 * from slightly different moments. The counts live in the profile store's folder_observations map,
 * which observing raises and releasing lowers. Encoding works on a finished snapshot and reads no
 * store.
 */
#include "folder_store/folder_observation.h"

#include <limits>

#include "folder_store/folder_presentation_commit.h"
#include "folder_store/profile_database.h"
#include "folder_store/structured_location.h"
#include "folder_store/workspace_access/workspace_readers.h"
#include "folder_store/workspace_data/folder_members.h"
#include "json/writer.h"
#include "workspace/model/folder_presentation.h"

namespace quorex::folder_store {

namespace {

// Carries the results of the first step out of the store, so the bundle can be read later without
// going back for the paths or the folder id.
struct RegistryView {
  std::string normalized_path;
  std::string display_path;
  workspace::FolderStoreSnapshot folder;
  std::int64_t profile_revision = 0;
  std::optional<RegisteredStructuredFolder> structured;
};

}  // namespace

ProfileResult<FolderObservation> observe_folder(const FolderStore& store, const Uuid& folder_id) {
  const std::string id = folder_id.to_string();
  auto view = QX_TRY(with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<RegistryView> {
    auto location = profile.connection.query_row<std::string, std::string>(
        "SELECT l.normalized_path, l.display_path FROM folder_locations l JOIN folders f ON f.folder_id = "
        "l.folder_id WHERE l.folder_id = ?1 AND l.location_state = 'current' AND f.lifecycle = 'active'",
        id);
    if (!location) {
      // An unknown id, a retired folder and a folder without a current location all end here as an
      // invalid request; other query failures keep their SQLite error.
      if (location.error().is_no_rows()) {
        return tl::unexpected(ProfileStoreError::invalid("Folder " + id + " has no current location"));
      }
      return tl::unexpected(
          ProfileStoreError::sqlite("failed to resolve Folder current location", std::move(location).error()));
    }
    RegistryView view;
    view.normalized_path = std::get<0>(*location);
    view.display_path = std::get<1>(*location);
    view.folder = QX_TRY(read_folder_presentation_snapshot(profile, view.normalized_path));
    view.profile_revision = QX_TRY(load_profile_state(profile.connection)).commit_revision;
    view.structured = QX_TRY(resolve_registered_structured_folder(profile, view.normalized_path));
    return view;
  }));

  FolderObservation observation;
  observation.folder_id = folder_id;
  observation.normalized_path = std::move(view.normalized_path);
  observation.display_path = std::move(view.display_path);
  observation.folder = std::move(view.folder);
  observation.profile_revision = view.profile_revision;
  // For a folder without a bundle, storage_root and structured_revision stay empty and members
  // stays an empty list.
  if (view.structured) {
    auto access = require_workspace_access(store);
    if (!access) return tl::unexpected(ProfileStoreError::invalid(access.error()));
    auto state = read_workspace_commit_state(**access, view.structured->folder_id.to_string());
    if (!state) return tl::unexpected(ProfileStoreError::invalid(state.error()));
    observation.storage_root = view.structured->bundle_root.string();
    observation.structured_revision = state->commit_revision;
    observation.members = std::move(state->members);
  }
  // Comes last, so an error in an earlier step leaves no count behind that someone would have to
  // release. The map creates a missing entry at 0, which makes the first observer 1.
  observation.observe_refcount = QX_TRY(with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<std::uint64_t> {
    std::uint64_t& count = profile.folder_observations[folder_id];
    // At the largest value the count stays where it is; wrapping round to 0 would make the next
    // release drop the entry while observers remain.
    if (count < std::numeric_limits<std::uint64_t>::max()) ++count;
    return count;
  }));
  return observation;
}

ProfileResult<void> release_folder_observation(const FolderStore& store, const Uuid& folder_id) {
  return with_profile_store(store, [&](ProfileStore& profile) -> ProfileResult<void> {
    auto found = profile.folder_observations.find(folder_id);
    if (found == profile.folder_observations.end()) return {};
    // The last observer removes the entry instead of leaving a 0. From a count of 2, the first
    // release leaves 1 and the second erases it; a third finds nothing and succeeds.
    if (found->second <= 1) {
      profile.folder_observations.erase(found);
    } else {
      --found->second;
    }
    return {};
  });
}

std::string encode_folder_observation(const FolderObservation& o) {
  json::Writer w;
  w.begin_object();
  w.key("folderId");
  w.string(o.folder_id.to_string());
  w.key("normalizedPath");
  w.string(o.normalized_path);
  w.key("displayPath");
  w.string(o.display_path);
  w.key("folder");
  workspace::write_json(w, o.folder);
  // This key and structuredRevision are written as null when empty, not left out, so the object
  // has the same keys for both kinds of folder.
  w.key("storageRoot");
  if (o.storage_root) {
    w.string(*o.storage_root);
  } else {
    w.null();
  }
  w.key("structuredRevision");
  if (o.structured_revision) {
    w.integer(*o.structured_revision);
  } else {
    w.null();
  }
  w.key("profileRevision");
  w.integer(o.profile_revision);
  w.key("members");
  w.begin_array();
  for (const auto& member : o.members) workspace::serialize_folder_member(w, member);
  w.end_array();
  w.key("observeRefcount");
  w.integer(o.observe_refcount);
  w.end_object();
  return std::move(w).take();
}

}  // namespace quorex::folder_store
