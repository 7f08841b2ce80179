/*
 * Both commands end in a reconciler's queue. One is handed its reconciler and returns what the
 * queue call gives back; the other looks its reconciler up from the store and returns success once
 * the request is handed over.
 */
#include "commands/member_catalog_commands.h"

namespace quorex::commands {

Result<workspace::ReconcileResult> reconcile_workspace_cmd(std::shared_ptr<folder_store::FolderStore>,
                                                           std::string path, std::optional<bool>,
                                                           std::shared_ptr<folder_store::MemberCatalogReconciler>
                                                               reconciler) {
  return folder_store::queue_member_catalog_reconcile(*reconciler, path);
}

Status queue_workspace_reconcile_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string path) {
  // A failed lookup returns its error here, before anything is queued.
  auto reconciler = QX_TRY(folder_store::require_member_catalog_reconciler(*store));
  folder_store::queue_member_catalog_reconcile_in_background(*reconciler, path);
  return {};
}

}  // namespace quorex::commands
