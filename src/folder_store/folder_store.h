#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/event_sink.h"
#include "core/once_slot.h"
#include "core/poison_mutex.h"
#include "core/poison_shared_mutex.h"
#include "core/result.h"
#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/profile_database.h"
#include "folder_store/profile_store_error.h"
#include "folder_store/structured_root_index.h"

namespace quorex::folder_store {

class WorkspaceAccess;
class MemberCatalogReconciler;

// The data behind the Folder Store lock.
struct ProfileStore {
  std::filesystem::path home_path;
  std::unordered_map<Uuid, std::uint64_t> folder_observations;
  sqlite::Database connection;
};

using ProfileStoreLock = PoisonMutex<ProfileStore>;
using StructuredRootIndexLock = PoisonSharedMutex<StructuredRootIndex>;

// The managed state through which commands reach profile.db and the bundles. A handle of four
// shared parts: copies share them. The two slots are filled once each and never emptied.
struct FolderStore {
  std::shared_ptr<ProfileStoreLock> profile;
  std::shared_ptr<OnceSlot<WorkspaceAccess>> workspace_access;
  std::shared_ptr<OnceSlot<MemberCatalogReconciler>> member_catalog_reconciler;
  std::shared_ptr<StructuredRootIndexLock> structured_root_index;
};

// Creates data/ and workspaces/ under Quorex Home and data/profile.db when missing, then
// loads the store. The browser capture host's way in.
ProfileResult<FolderStore> open_folder_store(const std::filesystem::path& home);

// Opens (and migrates) the existing profile database and builds the root index. The store is
// Not ready until mark_folder_store_ready.
ProfileResult<FolderStore> load_folder_store(const std::filesystem::path& home,
                                             const std::filesystem::path& profile_path);

// The start-up's name for load_folder_store.
inline ProfileResult<FolderStore> migrate_profile_store_v3(const std::filesystem::path& home,
                                                           const std::filesystem::path& profile_path) {
  return load_folder_store(home, profile_path);
}

// Publishes the workspace access service; later calls change nothing.
void mark_folder_store_ready(const FolderStore& store);

// Starts the member catalog reconciler once, announcing through `events` (which must outlive
// it); before readiness fails with "Workspace access is unavailable until Ready".
Status start_member_catalog_reconciler(const FolderStore& store, EventSink& events);

// Ends the reconciler's workers, at the end of the run before the event sink goes.
void stop_member_catalog_reconciler(const FolderStore& store);

// Gates: the published service, or a plain message. They never wait.
Result<std::shared_ptr<WorkspaceAccess>> require_workspace_access(const FolderStore& store);
Result<std::shared_ptr<MemberCatalogReconciler>> require_member_catalog_reconciler(const FolderStore& store);

// A copy of the root index; empty when its lock is poisoned.
StructuredRootIndex snapshot_structured_root_index(const FolderStore& store);
// Whether `path` is in the root index: the current place of a folder bound to its Workspace data.
// Resolves and binds nothing; false when the lock is poisoned.
bool is_indexed_structured_root(const FolderStore& store, std::string_view path);

// load_profile_state under the Folder Store lock.
ProfileResult<ProfileState> read_profile_state(const FolderStore& store);

// Runs fn(ProfileStore&) -> ProfileResult<T> under the Folder Store lock; a poisoned lock
// gives Invalid "Folder Store lock is poisoned".
template <class Fn>
auto with_profile_store(ProfileStoreLock& lock, Fn&& fn) -> decltype(fn(std::declval<ProfileStore&>())) {
  auto outcome = lock.with(std::forward<Fn>(fn));
  if (!outcome) return tl::unexpected(ProfileStoreError::invalid(std::move(outcome).error()));
  return std::move(*outcome);
}

template <class Fn>
auto with_profile_store(const FolderStore& store, Fn&& fn) -> decltype(fn(std::declval<ProfileStore&>())) {
  return with_profile_store(*store.profile, std::forward<Fn>(fn));
}

}  // namespace quorex::folder_store
