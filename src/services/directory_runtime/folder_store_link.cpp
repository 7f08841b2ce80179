// What the directory runtime tells the Folder Store, when start-up has registered one.

#include "folder_store/folder_store.h"
#include "folder_store/member_catalog_reconciler.h"
#include "services/directory_runtime/runtime_record.h"
#include "shell/app.h"

namespace quorex::directory_runtime {

folder_store::StructuredRootIndex structured_roots(shell::App& app) {
  auto store = app.state<folder_store::FolderStore>();
  if (!store) return {};
  return folder_store::snapshot_structured_root_index(*store);
}

void request_root_reconcile(shell::App& app, const std::string& key) {
  auto store = app.state<folder_store::FolderStore>();
  if (!store) return;
  auto reconciler = folder_store::require_member_catalog_reconciler(*store);
  if (!reconciler) return;
  auto& scheduler = *(*reconciler)->scheduler();
  std::scoped_lock lock(scheduler.mutex);
  if (scheduler.queued.insert(key).second) scheduler.queue.push_back(key);
}

void mark_root_unavailable(shell::App& app, const std::string& key) {
  auto store = app.state<folder_store::FolderStore>();
  if (!store || !structured_roots(app).contains(key)) return;
  if (!folder_store::require_member_catalog_reconciler(*store)) return;
  // FIXME: record the root as "unavailable" in the profile once the Folder Store offers
  // its availability update.
}

}  // namespace quorex::directory_runtime
