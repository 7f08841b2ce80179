#include "folder_store/member_catalog_reconciler.h"

namespace quorex::folder_store {

// FIXME: the two reconciliation worker threads start here once the reconciler exists.
std::shared_ptr<MemberCatalogReconciler> spawn_member_catalog_workers(std::shared_ptr<WorkspaceAccess> access,
                                                                      std::weak_ptr<ProfileStoreLock> profile,
                                                                      shell::App& app) {
  return std::make_shared<MemberCatalogReconciler>(std::move(access), std::move(profile), app);
}

}  // namespace quorex::folder_store
