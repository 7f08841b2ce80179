#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "folder_store/member_catalog_reconciler.h"

namespace quorex::commands {

// Waits for the next member reconcile of the workspace at `path`. The hash-recovery flag is
// bound but changes nothing: a reconcile is the same either way.
Result<workspace::ReconcileResult> reconcile_workspace_cmd(std::shared_ptr<folder_store::FolderStore> store,
                                                           std::string path, std::optional<bool> allow_hash_recovery,
                                                           std::shared_ptr<folder_store::MemberCatalogReconciler>
                                                               reconciler);

// Asks for a background reconcile of `path` and answers at once.
Status queue_workspace_reconcile_cmd(std::shared_ptr<folder_store::FolderStore> store, std::string path);

}  // namespace quorex::commands
