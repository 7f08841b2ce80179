// What the directory runtime tells the Folder Store, when start-up has registered one.

#include "folder_store/folder_store.h"
#include "folder_store/member_catalog_reconciler.h"
#include "services/directory_runtime/runtime_record.h"

namespace quorex::directory_runtime {

namespace {

// Null both when the host has no lookup function and when the lookup finds no store; each caller
// treats the two alike and does nothing.
std::shared_ptr<folder_store::FolderStore> registered_store(const RuntimeHost& host) {
  return host.folder_store ? host.folder_store() : nullptr;
}

}  // namespace

// No store and a failed snapshot both give an empty index, so a refresh still lists the folder and
// finds no enclosing root to reconcile.
folder_store::StructuredRootIndex structured_roots(const RuntimeHost& host) {
  try {
    auto store = registered_store(host);
    if (!store) return {};
    return folder_store::snapshot_structured_root_index(*store);
  } catch (...) {
    return {};
  }
}

void request_root_reconcile(const RuntimeHost& host, const std::string& key, std::chrono::milliseconds settle) {
  try {
    auto store = registered_store(host);
    if (!store) return;
    auto reconciler = folder_store::require_member_catalog_reconciler(*store);
    if (!reconciler) return;
    folder_store::queue_member_catalog_reconcile_in_background(**reconciler, key, settle);
  } catch (...) {
    // A reconciliation that cannot be queued is requested again by the next refresh.
  }
}

void mark_root_unavailable(const RuntimeHost& host, const std::string& key) {
  try {
    auto store = registered_store(host);
    // Only a folder that is itself a root is marked; one merely inside a root stops here. A failed
    // snapshot reads as an empty index, so it stops here as well.
    if (!store || !structured_roots(host).contains(key)) return;
    auto reconciler = folder_store::require_member_catalog_reconciler(*store);
    if (!reconciler) return;
    folder_store::mark_folder_unavailable_in_background((*reconciler)->profile(), key);
  } catch (...) {
  }
}

}  // namespace quorex::directory_runtime
