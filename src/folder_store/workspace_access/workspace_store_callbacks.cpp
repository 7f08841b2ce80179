/*
 * Connects the workspace runtimes to the Folder Store through two sets of closures. The store
 * callbacks capture weak references to the four store parts, rebuild a FolderStore from them at
 * the start of a call and pass it to the resolver or the snapshot builder. Of the connection
 * steps, only `open` needs a store part, the profile lock; `prepare` and `open_reader` hold none.
 * A closure whose store part is already gone fails with an error.
 */
#include "folder_store/workspace_access/workspace_store_callbacks.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/bundle_checks.h"
#include "folder_store/workspace_access/open_snapshot_builder.h"
#include "folder_store/workspace_access/workspace_resolution.h"

namespace quorex::folder_store {

namespace {

// The callbacks live inside the store's own workspace access slot, so they hold the store's
// parts weakly and put a view together for each call.
struct WeakFolderStore {
  std::weak_ptr<ProfileStoreLock> profile;
  // A shared_ptr here would close a cycle from the slot to the callbacks and back to the slot, and
  // the slot would not be freed.
  std::weak_ptr<OnceSlot<WorkspaceAccess>> workspace_access;
  std::weak_ptr<OnceSlot<MemberCatalogReconciler>> member_catalog_reconciler;
  std::weak_ptr<StructuredRootIndexLock> structured_root_index;

  explicit WeakFolderStore(const FolderStore& store)
      : profile(store.profile),
        workspace_access(store.workspace_access),
        member_catalog_reconciler(store.member_catalog_reconciler),
        structured_root_index(store.structured_root_index) {}

  // One expired part is enough to fail. The returned store owns what it promoted, so the parts
  // last until the calling callback returns, even if the last outside owner lets go meanwhile.
  Result<FolderStore> lock() const {
    FolderStore store{profile.lock(), workspace_access.lock(), member_catalog_reconciler.lock(),
                      structured_root_index.lock()};
    if (!store.profile || !store.workspace_access || !store.member_catalog_reconciler ||
        !store.structured_root_index) {
      return fail("Folder Store is no longer available");
    }
    return store;
  }
};

}  // namespace

WorkspaceStoreCallbacks make_workspace_store_callbacks(const FolderStore& store) {
  WeakFolderStore parts(store);
  WorkspaceStoreCallbacks callbacks;
  callbacks.resolve_workspace_path = [parts](const std::string& path) -> Result<std::optional<WorkspaceDescriptor>> {
    FolderStore held = QX_TRY(parts.lock());
    return resolve_workspace_path(held, path);
  };
  callbacks.resolve_workspace_id =
      [parts](const std::string& workspace_id) -> Result<std::optional<WorkspaceDescriptor>> {
    FolderStore held = QX_TRY(parts.lock());
    return resolve_workspace_id(held, workspace_id);
  };
  callbacks.build_open_snapshot = [parts](const WorkspaceDescriptor& descriptor, const WorkspaceRevisions& revisions,
                                          sqlite::Database& db) -> Result<WorkspaceOpenSnapshot> {
    FolderStore held = QX_TRY(parts.lock());
    return build_open_snapshot(held, descriptor, revisions, db);
  };
  return callbacks;
}

WorkspaceConnectionSteps make_workspace_connection_steps(const FolderStore& store) {
  std::weak_ptr<ProfileStoreLock> profile = store.profile;
  WorkspaceConnectionSteps steps;
  steps.open = [profile](const WorkspaceDescriptor& descriptor) -> Result<sqlite::Database> {
    auto held = profile.lock();
    if (!held) return fail("Folder Store is no longer available");
    return check_structured_folder_bundle(*held, descriptor);
  };
  steps.prepare = [](const WorkspaceDescriptor& descriptor, sqlite::Database& db) {
    return check_legacy_workspace_bundle(descriptor, db);
  };
  // Opened after the first connection's checks, so only the settings are made here.
  steps.open_reader = [](const WorkspaceDescriptor& descriptor) -> Result<sqlite::Database> {
    // With `create` off, a missing metadata.db is an error here, not a new empty database. In
    // SQLite's multi-thread mode two threads must not use one connection at the same time.
    auto opened = sqlite::Database::open(std::filesystem::path(descriptor.storageRoot) / "metadata.db",
                                         {.read_only = true, .create = false,
                                          .threading = sqlite::Threading::MultiThread});
    if (!opened) return fail("Failed to open database: " + opened.error().message);
    // On failure `opened` is dropped, so no connection is handed out without its settings.
    if (auto done = structured::configure_structured_connection(*opened); !done) {
      return fail(structured::structured_error_text(std::move(done).error()));
    }
    return std::move(*opened);
  };
  return steps;
}

}  // namespace quorex::folder_store
