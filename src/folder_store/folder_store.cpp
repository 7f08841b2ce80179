/*
 * Opens the profile database under the home directory and assembles the FolderStore, whose parts
 * are shared pointers, so copies of a store work on the same state. Start-up has a fixed order:
 * loading fills the root index and leaves two slots empty, mark_folder_store_ready fills the
 * access slot, and start_member_catalog_reconciler needs that access to fill the other. Until then
 * the require functions return an error.
 */
#include "folder_store/folder_store.h"

#include "folder_store/member_catalog_reconciler.h"
#include "folder_store/workspace_access.h"

namespace quorex::folder_store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWorkspaceAccessUnavailable = "Workspace access is unavailable until Ready";
constexpr const char* kReconcilerUnavailable = "Member catalog reconciler is unavailable until Ready";

// An existing directory is not an error, so this can run at each start.
ProfileResult<void> create_directory(const fs::path& path, const char* context) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return tl::unexpected(ProfileStoreError::io(context, error));
  return {};
}

}  // namespace

ProfileResult<FolderStore> open_folder_store(const fs::path& home) {
  QX_TRY_VOID(create_directory(home / "data", "failed to create Quorex data directory"));
  QX_TRY_VOID(create_directory(home / "workspaces", "failed to create local Structured Folder root"));
  fs::path profile_path = profile_database_path(home);
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as present and no new profile
  // is created in its place. Other lookup errors also skip creation and leave the outcome to the
  // open below.
  if (fs::symlink_status(profile_path, error).type() == fs::file_type::not_found) {
    QX_TRY(create_profile_store(profile_path, new_profile_store_seed()));  // closed again at once
  }
  return load_folder_store(home, profile_path);
}

ProfileResult<FolderStore> load_folder_store(const fs::path& home, const fs::path& profile_path) {
  sqlite::Database connection = QX_TRY(open_profile_store(profile_path));
  // On failure the connection is dropped, which closes it.
  std::vector<std::string> paths = QX_TRY(query_structured_folder_paths(connection));
  // The paths were read beforehand because the connection is moved into the ProfileStore here. The
  // index is thus already filled when the caller receives the store.
  return FolderStore{
      .profile = std::make_shared<ProfileStoreLock>("Folder Store lock is poisoned",
                                                    ProfileStore{home, {}, std::move(connection)}),
      .workspace_access = std::make_shared<OnceSlot<WorkspaceAccess>>(),
      .member_catalog_reconciler = std::make_shared<OnceSlot<MemberCatalogReconciler>>(),
      .structured_root_index = std::make_shared<StructuredRootIndexLock>("Structured root index is poisoned",
                                                                         build_structured_root_index(paths)),
  };
}

void mark_folder_store_ready(const FolderStore& store) {
  store.workspace_access->get_or_fill([&] { return create_workspace_access(store); });
}

Status start_member_catalog_reconciler(const FolderStore& store, EventSink& events) {
  std::shared_ptr<WorkspaceAccess> access = store.workspace_access->get();
  if (!access) return fail(kWorkspaceAccessUnavailable);
  store.member_catalog_reconciler->get_or_fill([&] {
    // Workers receive the profile lock as a weak pointer, so this handle does not by itself keep
    // the profile open.
    return spawn_member_catalog_workers(access, std::weak_ptr<ProfileStoreLock>(store.profile), events);
  });
  return {};
}

// Does nothing if no reconciler was started. The slot is not cleared here, so a stopped reconciler
// is still there to be fetched.
void stop_member_catalog_reconciler(const FolderStore& store) {
  if (auto reconciler = store.member_catalog_reconciler->get()) reconciler->shutdown();
}

Result<std::shared_ptr<WorkspaceAccess>> require_workspace_access(const FolderStore& store) {
  if (auto access = store.workspace_access->get()) return access;
  return fail(kWorkspaceAccessUnavailable);
}

Result<std::shared_ptr<MemberCatalogReconciler>> require_member_catalog_reconciler(const FolderStore& store) {
  if (auto reconciler = store.member_catalog_reconciler->get()) return reconciler;
  return fail(kReconcilerUnavailable);
}

// Returns a copy, which the caller can use without holding the index lock. A failed read gives an
// empty index, so an empty result does not prove that no folders are registered.
StructuredRootIndex snapshot_structured_root_index(const FolderStore& store) {
  auto copy = store.structured_root_index->read([](const StructuredRootIndex& index) { return index; });
  return copy ? std::move(*copy) : StructuredRootIndex{};
}

// The path goes through structured_root_key before the lookup. A failed read answers false, just
// like a path that is not in the index.
bool is_indexed_structured_root(const FolderStore& store, std::string_view path) {
  const std::string key = structured_root_key(path);
  auto found = store.structured_root_index->read([&](const StructuredRootIndex& index) { return index.contains(key); });
  return found && *found;
}

ProfileResult<ProfileState> read_profile_state(const FolderStore& store) {
  return with_profile_store(store, [](ProfileStore& profile) { return load_profile_state(profile.connection); });
}

}  // namespace quorex::folder_store
